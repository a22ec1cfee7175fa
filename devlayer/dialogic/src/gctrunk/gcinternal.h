// Shared by the sources of the call-control trunk.
#pragma once
#include <array>
#include <vector>

#include "vendor/gcip.h"
#include "vendor/t1e1.h"
#include "velim/errors.h"

class CR4GcTrunk;

#define GCERR() ErrStore("R4GcTrunk", __LINE__)
#define GCGSERR() ErrStore("R4GcTrunkGS", __LINE__)

// Library modes.
constexpr unsigned long kGcAsync = 0x8000;
constexpr unsigned long kGcSync = 0;
constexpr int kGcNormalClearing = 16;

// Technology timers.
enum GcTimer : unsigned char {
  kOpenTimer = 1,
  kOverlapTimer = 2,
  kMakeCallEventTimer = 3,
  kBlockTimer = 4,
  kPreDelayTimer = 5,
  kAcceptTimer = 6,
};

// The start data of the IP call-control library and its board records;
// they live while the library start reads them.
struct GcIpStart {
  IPCCLIB_START_DATA data{};
  std::array<unsigned char, IPCCLIB_MAX_BOARDS * IP_VIRTBOARD_SIZE> boards{};
};

// The trunk list and the library's bookkeeping live under the GlobalCall
// lock (g_globalCallLock, shared with the board devices).
std::vector<CR4GcTrunk*>& GcTrunkList();
// Boards (1 to 32) on which IP manual mode has been asked for.
unsigned& GcManualModeBoards();
// The configuration-result handler of a board device: one registration per
// board, shared by the manual-mode request and the trace start, left
// installed. 0 when installed, else the event whose registration failed.
long GcEnableConfigResult(int board);
// Before the library stops: its board handles go, and their registrations
// with them.
void GcForgetConfigResult();

// The board-level device name of a line device name ("dtiB2T5" -> "dtiB2");
// false when the name has no "B".
bool GcBoardName(const char* device, char* out, int size);
// The bit of a make-call event in the monitor's sets; 0 for other events.
unsigned GcMakeCallEventBit(unsigned long type);
