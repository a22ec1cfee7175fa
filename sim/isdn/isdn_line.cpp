// ISDN line and board devices over the span's call-control lines, and the
// form their events take.
#include "isdn/isdn_line.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "line/span_slot.h"
#include "srl/event_queue.h"

namespace simboard {
namespace {

// Entries live from IsdnOpen to IsdnClose. A std::map does not move its elements, so an IsdnLine
// pointer stays good while other lines open and close.
std::map<const GcLine*, IsdnLine>& Lines() {
  static std::map<const GcLine*, IsdnLine> lines;
  return lines;
}

// Keyed by handle, so each open of a board has its own mask and trace. Entries may outlive their
// device after a reset, so users must check StillOpen.
std::map<long, IsdnBoard>& Boards() {
  static std::map<long, IsdnBoard> boards;
  return boards;
}

std::string BoardName(int number) { return "dtiB" + std::to_string(number); }

int BoardNumberOf(const std::string& name) {
  int board = 0;
  // The scan stops at the first character that is no digit, so a time slot's name gives its
  // board's number too. Names of another form give 0.
  return std::sscanf(name.c_str(), "dtiB%d", &board) == 1 ? board : 0;
}

// A board handle left over from before a reset of the board is not valid.
bool StillOpen(Board& board, long handle, const IsdnBoard& b) {
  // The name is compared as well, since the handle alone could by now stand for a different board.
  return board.devices().Find(handle, DeviceKind::DtiBoard) && BoardName(b.number) == board.devices().Name(handle);
}

// The GlobalCall results the line model gives, as the network's causes.
int CauseOf(long result) {
  switch (result) {
    case GCRV_NORMAL: return CC_CAUSE_NORMAL_CLEARING;
    case GCRV_BUSY: return CC_CAUSE_USER_BUSY;
    case GCRV_NOANSWER: return CC_CAUSE_NO_ANSWER;
    case GCRV_PROTOCOL: return CC_CAUSE_PROTOCOL_ERROR;
    // Other results pass unchanged, so that a cause handed to IsdnPost, such as
    // CC_CAUSE_FACILITY_REJECTED, reaches the application as it is.
    default: return static_cast<int>(result);
  }
}

void PostTo(Board& board, long dev, unsigned long type, const IsdnEventData& data) {
  // The size ends at the last element byte in use. An event without elements carries just the
  // fields before ies.data, so readers must go by ies.length.
  EventQueue::Get().Post(dev, static_cast<long>(type), &data, offsetof(IsdnEventData, ies.data) + data.ies.length);
  board.Notify();
}

void Trace(long dev, const std::string& device, unsigned long type, long crn, int cause) {
  for (const auto& [handle, b] : Boards()) {
    if (b.traceFile.empty() || BoardNumberOf(device) != b.number || !StillOpen(Board::Get(), handle, b)) continue;
    // Type 0x832, call 31 and cause 17 on handle 7 give "event 0x832 crn 0x1f cause 17" after the
    // device name and 7. Without std::dec the cause would come out in hexadecimal as well.
    std::ofstream(b.traceFile, std::ios::app) << device << " " << dev << " event 0x" << std::hex << type << " crn 0x"
                                                 << crn << std::dec << " cause " << cause << "\n";
  }
}

// Blocking or unblocking the span's slots may take its D channel down or up.
void DChannelChanged(Board& board, int number) {
  // Minus one means not worked out yet: the slots are scanned at most once, and only if an open
  // device of this span exists.
  int state = -1;
  for (auto& [handle, b] : Boards()) {
    if (b.number != number || !StillOpen(board, handle, b)) continue;
    if (state < 0) state = IsdnDChannelOf(board, number);
    if (b.dchan == state) continue;
    // Stored before the mask is tested, so a change that was masked out is not reported late once
    // the application enables the event.
    b.dchan = state;
    if (!(b.mask & CCMSK_D_CHAN_STATUS)) continue;
    IsdnEventData d{kIsdnEventMagic, static_cast<int32_t>(handle), 0, state, {}};
    PostTo(board, handle, CCEV_D_CHAN_STATUS, d);
    Trace(handle, BoardName(number), CCEV_D_CHAN_STATUS, 0, state);
  }
}

void IsdnForm(GcLine& line, unsigned long type, long result, const void*, size_t) {
  auto it = Lines().find(&line);
  // Without an entry the line is not open through this library, and the event is dropped.
  if (it == Lines().end()) return;
  IsdnLine& l = it->second;
  int cause = CauseOf(result);
  // A call the far end never alerted or answered ends as a disconnection.
  if (type == static_cast<unsigned long>(GCEV_CALLSTATUS)) type = CCEV_DISCONNECTED, cause = CC_CAUSE_NO_USER_RESPONDING;
  // Further digits of an overlap call come in an information message.
  if (type == static_cast<unsigned long>(GCEV_MOREDIGITS)) type = CCEV_INFO;
  // Kept before any mask applies, so cc_CauseValue can explain an ended call or a failed request.
  if (type == CCEV_DISCONNECTED || type == CCEV_TASKFAIL) l.cause = cause;
  Board& board = Board::Get();
  // A span's alarm blocks its slots one by one: the D channel is looked at
  // once all of them had their turn.
  if (type == CCEV_BLOCKED || type == CCEV_UNBLOCKED)
    board.After(0, [number = BoardNumberOf(line.Name())] { DChannelChanged(Board::Get(), number); });
  // A masked alert is neither queued nor traced.
  if (type == CCEV_ALERTING && !(l.mask & CCMSK_ALERT)) return;
  IsdnEventData d{kIsdnEventMagic, static_cast<int32_t>(line.Handle()), static_cast<int32_t>(line.Crn()), cause, {}};
  // Puts the network's information elements into the event itself, where cc_GetSigInfo finds them.
  line.SigInfo(U_IES, &d.ies);
  PostTo(board, line.Handle(), type, d);
  Trace(line.Handle(), line.Name(), type, line.Crn(), cause);
}

IsdnLine* Valid(GcLine* g) {
  // The lookups by handle and call number search the GlobalCall lines in general. The event form
  // tells the lines opened here from the others.
  if (!g || g->Form() != IsdnForm) return nullptr;
  auto it = Lines().find(g);
  return it == Lines().end() ? nullptr : &it->second;
}

}  // namespace

IsdnLine* IsdnLineOf(long linedev) { return Valid(GcLineByHandle(linedev)); }
IsdnLine* IsdnCallOf(long crn) { return Valid(GcLineByCrn(crn)); }

IsdnBoard* IsdnBoardOf(Access& a, long dev) {
  auto it = Boards().find(dev);
  if (it == Boards().end()) return nullptr;
  if (StillOpen(a.board, dev, it->second)) return &it->second;
  // Entries left over from a reset are removed here, on first use of their handle.
  Boards().erase(it);
  return nullptr;
}

long IsdnOpen(Access& a, const std::string& name) {
  const int number = BoardNumberOf(name);
  if (number < 1 || !a.board.DtiBoard(number)) return -1;
  GcLine* line = nullptr;
  // The bare board name opens the board device; a longer name with the same prefix must be one of
  // the span's lines, and one that is not open yet.
  if (name != BoardName(number)) {
    line = GcLineByName(name);
    if (!line || line->IsOpen()) return -1;
  }
  // The devices are the span's and its time slot's as well: the digital
  // interface's routing works on them.
  long h = line ? a.board.devices().Open(name, DeviceKind::DtiSlot, a.board.DtiSlot(name))
                : a.board.devices().Open(name, DeviceKind::DtiBoard, a.board.DtiBoard(number));
  if (h < 0) return -1;
  if (!line) {
    IsdnBoard& b = Boards()[h] = IsdnBoard{};
    b.number = number;
    // The state at opening is the starting point, so only a later change raises a status event.
    b.dchan = IsdnDChannelOf(a.board, number);
    return h;
  }
  // Assigning a fresh entry clears the mask, cause and channel state of an earlier use.
  IsdnLine& l = Lines()[line] = IsdnLine{};
  l.line = line;
  // Set before Opened, so that events from then on take the ISDN form, and because Valid rejects a
  // line without it.
  line->SetEventForm(IsdnForm);
  line->Opened(h, nullptr);
  return h;
}

bool IsdnClose(Access& a, long dev) {
  if (IsdnLine* l = IsdnLineOf(dev)) {
    // Copied out because erasing the entry destroys l, while the line is still needed as the key.
    GcLine* line = l->line;
    line->Closed();
    Lines().erase(line);
  } else if (IsdnBoardOf(a, dev)) {
    Boards().erase(dev);
  } else {
    return false;
  }
  // Closed last: IsdnBoardOf above accepts a board only while its handle is still in the device
  // table.
  a.board.devices().Close(dev);
  return true;
}

// With no delay the event is formed and queued before this returns; otherwise the line model posts
// it after ms simulated milliseconds.
void IsdnPost(IsdnLine& l, unsigned long type, int cause, int64_t ms) {
  if (ms > 0)
    l.line->PostAfter(ms, type, cause);
  else
    IsdnForm(*l.line, type, cause, nullptr, 0);
}

int IsdnDChannelOf(Board& board, int number) {
  DtiBoardInfo* span = board.DtiBoard(number);
  if (!span) return ISDN_DATA_LINK_DOWN;
  // A single free slot is enough: with 29 of 30 blocked the channel is still up, and it goes down
  // with the last one. A span without slots counts as down.
  for (FarEnd* f : span->slots)
    if (!static_cast<SpanSlot*>(f)->Gc().Blocked()) return ISDN_DATA_LINK_UP;
  return ISDN_DATA_LINK_DOWN;
}

int IsdnCallState(const IsdnLine& l) {
  // Tested first because being held is separate from the call's state: a connected call on hold
  // must report hold, not connected.
  if (l.line->Held()) return CCST_HOLD;
  switch (l.line->CallState()) {
    case GcLine::Call::None: return CCST_NULL;
    case GcLine::Call::Offered: return CCST_OFFERED;
    case GcLine::Call::Accepted: return CCST_ACCEPTED;
    case GcLine::Call::Answered:
    case GcLine::Call::Connected: return CCST_CONNECTED;
    case GcLine::Call::Placing: return CCST_DIALING;
    case GcLine::Call::Alerting: return CCST_ALERTING;
    case GcLine::Call::Disconnected: return CCST_DISCONNECTED;
    case GcLine::Call::Dropped: return CCST_IDLE;
  }
  // Reached only by a value outside the enumeration, as each case above returns.
  return CCST_NULL;
}

const char* IsdnResultText(int code) {
  struct Text {
    int code;
    const char* text;
  };
  static constexpr Text kTexts[] = {
      {0, "No error"},
      {CC_CAUSE_NORMAL_CLEARING, "Normal clearing"},
      {CC_CAUSE_USER_BUSY, "User busy"},
      {CC_CAUSE_NO_USER_RESPONDING, "No user responding"},
      {CC_CAUSE_NO_ANSWER, "No answer from user"},
      {CC_CAUSE_FACILITY_REJECTED, "Facility rejected"},
      {CC_CAUSE_NO_CIRCUIT, "No circuit/channel available"},
      {CC_CAUSE_BAD_STATE, "Message not compatible with call state"},
      {CC_CAUSE_PROTOCOL_ERROR, "Protocol error, unspecified"},
      {CC_ERR_BADCRN, "Bad call reference number"},
      {CC_ERR_BADLINEDEV, "Bad line device"},
      {CC_ERR_BADSTATE, "Function not valid in this call state"},
      {CC_ERR_BADPARM, "Bad parameter"},
      {CC_ERR_NOINFO, "Information not available"},
  };
  // Cause values and library errors share this table, since cc_CauseValue can return either. The
  // result is never null.
  for (const Text& t : kTexts)
    if (t.code == code) return t.text;
  return "Unknown cause";
}

}  // namespace simboard
