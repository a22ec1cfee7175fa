// The ISDN library's side of the span's call-control lines. A time slot
// opened with cc_Open is the slot's GcLine, which keeps the call and what
// goes to the network, with its events in the ISDN form (an event of the
// event library whose data cc_GetCRN and the like read) and with what only
// this library keeps: the B channel's service state, the event mask, the
// cause of the last failure and whether the far end refuses holds. A span
// board opened with cc_Open is its D channel. Everything runs under the
// board lock.
#pragma once
#include <cstdint>
#include <string>

#include "board/access.h"
#include "gc/gc_line.h"
#include "vendor/isdn.h"

namespace simboard {

// The data of every ISDN event.
struct IsdnEventData {
  uint32_t magic;
  int32_t linedev;
  int32_t crn;
  int32_t result;  // a cause value, 0 for none
  CC_IE_BLK ies;   // the network's last information elements
};
constexpr uint32_t kIsdnEventMagic = 0x4E445349;

struct IsdnLine {
  GcLine* line = nullptr;
  bool refuseHold = false;  // the far end rejects hold and retrieve
  int chanState = ISDN_IN_SERVICE;
  int cause = 0;            // of the last failure
  unsigned long mask = ~0UL;
  long chargedCrn = 0;      // the call the network's charge below is for
  std::string charge;
};

struct IsdnBoard {
  int number = 0;  // dtiB<number>
  unsigned long mask = ~0UL;
  int dchan = ISDN_DATA_LINK_UP;
  std::string traceFile;  // empty: no trace
};

// The open ISDN line device or board device of a handle, or null.
IsdnLine* IsdnLineOf(long linedev);
IsdnLine* IsdnCallOf(long crn);
IsdnBoard* IsdnBoardOf(Access& a, long dev);
// Opens 'name' ("dtiB1T1" a time slot, "dtiB1" a span's D channel); the handle or -1.
long IsdnOpen(Access& a, const std::string& name);
bool IsdnClose(Access& a, long dev);
// Sends an ISDN event on the line 'ms' of simulated time from now (0: at once).
void IsdnPost(IsdnLine& l, unsigned long type, int cause = 0, int64_t ms = 0);
// The D channel's state: down while every slot of the span is blocked.
int IsdnDChannelOf(Board& board, int number);
// The call state as cc_CallState reports it.
int IsdnCallState(const IsdnLine& l);
// A text for a cause value or library error.
const char* IsdnResultText(int code);

}  // namespace simboard
