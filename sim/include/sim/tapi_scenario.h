// In-process control of the simulated line library (libtapi32.so) for tests
// and the demo: the lines it offers, calls from and to them, digits and
// hang-ups, and a record of the calls the application made. The library
// starts with QEL_SIMTAPI_LINES lines (default 1, at most 64) as
// simtapi_set_lines makes them.
#pragma once
#include <cstdint>

#include "tapi/tapi.h"

extern "C" {
// How a line's wave audio is found through lineGetID.
enum SimTapiWave { SIMTAPI_NOWAVE = 0, SIMTAPI_WAVEINOUT = 1, SIMTAPI_WAVE = 2, SIMTAPI_WAVESPLIT = 3 };

// Replaces the lines: 'count' lines "Line <i>" from provider "SimTSP",
// interactive voice, with wave ids 2i (in) and 2i+1 (out) by "wave/in/out".
void simtapi_set_lines(int count);
// Changes line i; a null or empty name or provider leaves that text out.
void simtapi_set_line(int line, const char* name, const char* provider, uint32_t mediaModes,
                      int waveKind);
// An incoming call on the line (its owner sees OFFERING); the call handle or 0
// when no application has the line open as owner.
HCALL simtapi_offer(int line, const char* callerId, const char* callerName, const char* calledId);
// The far end hangs up (DISCONNECTED); false for an unknown call.
bool simtapi_hangup(HCALL call);
// Keypad digits on the call, seen when the application monitors DTMF.
bool simtapi_digits(HCALL call, const char* digits);
// What the next lineMakeCall on the line ends in: LINECALLSTATE_CONNECTED
// (default), _BUSY, _SPECIALINFO or _DISCONNECTED.
void simtapi_set_dial_result(int line, uint32_t callState);
// The last call handle of the line (offered or made), or 0.
HCALL simtapi_last_call(int line);
// Function calls so far, one "name(args)=result" per line.
const char* simtapi_calls();
// Back to one line, no open lines or calls, nothing recorded.
void simtapi_reset();
}
