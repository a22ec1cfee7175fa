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
// Back to the initial state: nothing refused, no slots, no calls.
void simgfax_reset();
}
