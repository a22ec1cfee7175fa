// In-process control of the simulated station-interface library for tests.
// Exported by libmeasiapi.so.
#pragma once

extern "C" {
// What one station offers; every count may be 0.
struct SimSiStation {
  int keys = 20;             // key ids 1.., the hook switch (17) among them when >= 17
  int indicators = 2;        // each with two subindicators
  int volumeDevices = 1;
  int sensitivityDevices = 1;
  int audioDevices = 1;
  int audioModes = 1;        // modes word of the first audio device
  int softKeys = 4;
  int parameters = 1;        // parameters word of the main capabilities
};

// Back to no boards, no calls, nothing refused.
void simsi_reset();
// A board of 'stations' stations ("ssiB<n>C1".."ssiB<n>C<stations>"), each
// with the given capabilities (null: the defaults).
void simsi_add_board(int stations, const SimSiStation* caps);
// Replaces one station's capabilities; false for an unknown station.
bool simsi_set_station(const char* station, const SimSiStation* caps);
// The station's user presses (state 1) or releases (2) a key held 'ms'; the
// hook switch (17) lifts (1) or puts down (2) the handset. False when the
// station is not open or its key events are not enabled.
bool simsi_key(const char* station, int key, int state, int ms);
// The station goes out of (false) or back into (true) service.
bool simsi_service(const char* station, bool in);
// Calls of 'function' (e.g. "si_SetVolume") from now on: 0 work, 1 return -1,
// 2 are accepted and complete with their failure event.
void simsi_fail(const char* function, int how);
// Completions are held back (true) until released (false), then posted.
void simsi_hold_completions(bool hold);
// Calls made so far, one "name(station, values)" per line.
const char* simsi_calls();
// Station handles open now.
int simsi_open_count();
// Whether the station's ringer rings; the slot it listens to (-1: none).
bool simsi_ringing(const char* station);
int simsi_listening(const char* station);
// The text shown at a page and row of the station's display.
const char* simsi_display(const char* station, int page, int row);
}
