// The simulated telephone's window-message protocol, shared by the simulated
// trunk and the phonesim program. Both register "SPM_COMMAND" by name; wParam
// carries the code, lParam its value; texts travel as global atoms that the
// receiver reads and deletes.
#pragma once

constexpr const char* kSimPhoneMessage = "SPM_COMMAND";
constexpr const char* kSimPhoneWindowClass = "SIMPHIDDEN";

enum SIMPHONEMSG {
  SPM_DIGIT = 3,        // phone to trunk: keypad character
  SPM_RING = 4,         // phone to trunk
  SPM_DISCONNECT = 5,   // phone to trunk
  SPM_TRUNKWND = 6,     // trunk to phone: the trunk's window
  SPM_LINESTATE = 7,    // trunk to phone: 1 connected, 0 idle
  SPM_APPSTATE = 8,     // trunk to phone: 1 opened by an application, 0 closed
  SPM_TEXT = 9,         // trunk to phone: atom, digit display text
  SPM_PHONEWND = 10,    // phone to trunk, ignored
  SPM_CPARESULT = 12,   // phone to trunk: call-progress result
  SPM_CPAREASON = 13,   // phone to trunk, ignored
  SPM_DIAL = 14,        // trunk to phone: atom, dialled string
  SPM_ANI = 15,         // phone to trunk: atom or 0
  SPM_DNIS = 16,        // phone to trunk: atom or 0
  SPM_CALLERNAME = 17,  // phone to trunk: atom or 0
};

// Call-progress results the trunk maps specially; any other value is
// "connected, no ring".
constexpr int kSimCpaNoConnect = 7;
constexpr int kSimCpaConnectedRing = 8;
constexpr int kSimCpaInboundRing = 12;
