// The ISDN library's device functions (cc_): opening line and board
// devices, reading event data, parameters, event masks, channel states,
// restarts, the D channel trace, cause values and their texts.
#include <cstdio>
#include <fstream>

#include "isdn/cc_support.h"
#include "sim/gc_scenario.h"

using namespace simboard;

namespace {

// The magic number tells this library's event data from that of other events. Null or foreign data
// gives null, which the callers turn into -1.
const IsdnEventData* EventData(const void* evtdatap) {
  auto* d = static_cast<const IsdnEventData*>(evtdatap);
  return d && d->magic == kIsdnEventMagic ? d : nullptr;
}

// With a mask of 5, subtracting 4 leaves 1 and adding 2 gives 7, while setting 2 replaces the
// whole mask by 2. An unknown action leaves the mask as it was and returns false.
bool ChangeMask(unsigned long* mask, unsigned long bits, int action) {
  switch (action) {
    case CCACT_SETMSK: *mask = bits; return true;
    case CCACT_SUBMSK: *mask &= ~bits; return true;
    case CCACT_ADDMSK: *mask |= bits; return true;
    default: return false;
  }
}

}  // namespace

extern "C" {

// A failed open has no line to keep a cause value on, so -1 is all the caller learns, and the
// handle buffer stays untouched.
int cc_Open(int* linedevbuf, char* dev_name, int) {
  if (!linedevbuf || !dev_name) return -1;
  Access a;
  long h = IsdnOpen(a, dev_name);
  if (h < 0) return -1;
  *linedevbuf = static_cast<int>(h);
  return 0;
}

int cc_Close(int linedev) {
  Access a;
  return IsdnClose(a, linedev) ? 0 : -1;
}

// Events of a board's D channel belong to no call and give 0 here.
int cc_GetCRN(long* crn_ptr, void* evtdatap) {
  const IsdnEventData* d = EventData(evtdatap);
  if (!crn_ptr || !d) return -1;
  *crn_ptr = d->crn;
  return 0;
}

int cc_GetLineDev(int* linedev_ptr, void* evtdata_ptr) {
  const IsdnEventData* d = EventData(evtdata_ptr);
  if (!linedev_ptr || !d) return -1;
  *linedev_ptr = d->linedev;
  return 0;
}

// For a line's event this is the cause; for a D channel status event it is the channel's new
// state. Data that is not this library's gives -1.
int cc_ResultValue(void* evtdata_ptr) {
  const IsdnEventData* d = EventData(evtdata_ptr);
  return d ? d->result : -1;
}

int cc_GetSigInfo(char* valuep, int info_type, void* evtdatap) {
  const IsdnEventData* d = EventData(evtdatap);
  if (!valuep || !d || info_type != CCSIG_IES) return -1;
  // Only the length field and the bytes it counts are copied, not the whole block. The caller's
  // buffer must have room for both.
  std::memcpy(valuep, &d->ies, sizeof d->ies.length + d->ies.length);
  return 0;
}

// The call is looked up directly and not through OnIsdnCall, so a failure here does not overwrite
// the line's cause value.
int cc_CRN2LineDev(long crn, int* linedevp) {
  Access a;
  IsdnLine* l = IsdnCallOf(crn);
  if (!l || !linedevp) return -1;
  *linedevp = static_cast<int>(l->line->Handle());
  return 0;
}

int cc_CauseValue(int linedev) {
  Access a;
  IsdnLine* l = IsdnLineOf(linedev);
  return l ? l->cause : -1;
}

// The text is a constant shared by all callers: they must neither change nor free it. Unknown
// codes still succeed, with a general text.
int cc_ResultMsg(int, int result_code, char** msg_ptr) {
  if (!msg_ptr) return -1;
  *msg_ptr = const_cast<char*>(IsdnResultText(result_code));
  return 0;
}

// A line device is opened as the span's time slot, so its own handle also serves as the network
// handle. Board handles fail, as OnIsdnLine knows lines only.
int cc_GetNetH(int linedev, int* neth) {
  return OnIsdnLine(linedev, [&](IsdnLine&, Access&) { return neth ? (*neth = linedev, 0) : CC_ERR_BADPARM; });
}

int cc_GetUsrAttr(int linedev, long* usr_attrp) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    return usr_attrp ? (*usr_attrp = reinterpret_cast<long>(l.line->UsrAttr()), 0) : CC_ERR_BADPARM;
  });
}

int cc_SetUsrAttr(int linedev, long usr_attr) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) { return l.line->SetUsrAttr(reinterpret_cast<void*>(usr_attr)), 0; });
}

int cc_GetParm(int linedev, int parm_id, int32_t* valuep) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    if (!valuep) return CC_ERR_BADPARM;
    // A parameter that was never set reads as 0 and cannot be told from one set to 0. Looking it
    // up with find keeps the read from creating an entry.
    auto it = l.line->Parms().find(parm_id);
    *valuep = it == l.line->Parms().end() ? 0 : static_cast<int32_t>(it->second);
    return 0;
  });
}

int cc_SetParm(int linedev, int parm_id, long value) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) { return l.line->Parms()[parm_id] = value, 0; });
}

// Masks belong to a line device or to a board device (its D channel).
int cc_SetEvtMsk(int linedev, unsigned long mask, int action) {
  Access a;
  // Boards are tried first, as they have no IsdnLine to hold a cause value: a bad action on a
  // board gives only -1, on a line also CC_ERR_BADPARM.
  if (IsdnBoard* b = IsdnBoardOf(a, linedev)) return ChangeMask(&b->mask, mask, action) ? 0 : -1;
  IsdnLine* l = IsdnLineOf(linedev);
  if (!l) return -1;
  return IsdnResult(*l, ChangeMask(&l->mask, mask, action) ? 0 : CC_ERR_BADPARM);
}

int cc_GetEvtMsk(int linedev, unsigned long* maskp) {
  Access a;
  IsdnBoard* b = IsdnBoardOf(a, linedev);
  IsdnLine* l = b ? nullptr : IsdnLineOf(linedev);
  if (!maskp || (!b && !l)) return -1;
  *maskp = b ? b->mask : l->mask;
  return 0;
}

int cc_SetChanState(int linedev, int chanstate, unsigned long) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    if (chanstate != ISDN_IN_SERVICE && chanstate != ISDN_MAINTENANCE && chanstate != ISDN_OUT_OF_SERVICE)
      return CC_ERR_BADPARM;
    // A line with a call cannot leave service; the call has to be released first. Setting it in
    // service is allowed at any time.
    if (chanstate != ISDN_IN_SERVICE && l.line->CallState() != GcLine::Call::None) return CC_ERR_BADSTATE;
    // The new state holds at once, and cc_MakeCall and cc_WaitCall refuse unless it is in service.
    // The confirming event follows 20 simulated milliseconds later.
    l.chanState = chanstate;
    IsdnPost(l, CCEV_SETCHANSTATE, 0, kIsdnAnswerMs);
    return 0;
  });
}

int cc_GetBChanState(int linedev, int* l2stateptr) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    if (!l2stateptr) return CC_ERR_BADPARM;
    *l2stateptr = l.line->Blocked() ? ISDN_OUT_OF_SERVICE : l.chanState;
    return 0;
  });
}

// The D channel of the span a board device or a line device belongs to.
int cc_GetDChanState(int linedev, int* l2stateptr) {
  Access a;
  // Zero stands for no span found, as board numbers start at 1. A line's name gives its span by
  // its prefix: dtiB2 with anything after it that is not a digit reads as 2.
  int number = 0;
  if (IsdnBoard* b = IsdnBoardOf(a, linedev)) number = b->number;
  else if (IsdnLine* l = IsdnLineOf(linedev)) std::sscanf(l->line->Name().c_str(), "dtiB%d", &number);
  if (!number || !l2stateptr) return -1;
  *l2stateptr = IsdnDChannelOf(a.board, number);
  return 0;
}

int cc_Restart(int linedev, unsigned long) {
  return OnIsdnLine(linedev, [](IsdnLine& l, Access&) {
    // The channel is back in service even when the reset below is refused.
    l.chanState = ISDN_IN_SERVICE;
    l.line->Record(kMsgRestart);
    return IsdnError(l.line->ResetLineDev());
  });
}

// The D channel trace of a board device: a line per event of its span.
int cc_StartTrace(int linedev, char* tracefilename) {
  Access a;
  IsdnBoard* b = IsdnBoardOf(a, linedev);
  // One trace at a time per board device: a second start fails until cc_StopTrace clears the name.
  if (!b || !tracefilename || !*tracefilename || !b->traceFile.empty()) return -1;
  // This empties the file and proves that it can be written. The name is stored only afterwards,
  // so a failure leaves tracing off.
  if (!std::ofstream(tracefilename, std::ios::trunc)) return -1;
  b->traceFile = tracefilename;
  return 0;
}

int cc_StopTrace(int linedev) {
  Access a;
  IsdnBoard* b = IsdnBoardOf(a, linedev);
  if (!b || b->traceFile.empty()) return -1;
  // Clearing the name is all it takes, since the file is opened and closed anew for each traced
  // event.
  b->traceFile.clear();
  return 0;
}

}  // extern "C"
