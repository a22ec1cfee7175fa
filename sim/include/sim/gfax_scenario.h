// In-process control of the simulated fax library's SC-bus side for tests.
// Exported by libntgdk.so.
#pragma once

extern "C" {
// The local gl_ functions (true) or the remote request (false) refuse.
void simgfax_refuse_local(bool refuse);
void simgfax_refuse_remote(bool refuse);
// The transmit slot that both paths report for 'dev'.
void simgfax_set_slot(int dev, int slot);
// The slot 'dev' listens to through either path, or -1.
int simgfax_listening(int dev);
// Calls made so far, one "name(args)" per line.
const char* simgfax_calls();
// Back to the initial state: nothing refused, no slots, no calls, no
// channels, nothing submitted.
void simgfax_reset();

// ---- The fax queue side: channels, submitted faxes and their events ----
// The boards offer 'count' channels (0: no GammaFax service).
void simgfax_set_channels(int count);
// The record last submitted on a channel as it was submitted (before the
// library filled in its results); false when none was.
bool simgfax_submitted(int channel, struct GFQRECORD* record);
// The termination status of the next fax on a channel (0: success).
void simgfax_next_status(int channel, int status);
// Channels initialised by grtInit and not stopped.
int simgfax_running_channels();
}
