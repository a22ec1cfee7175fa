// The ISDN library's call functions (cc_): placing, taking and ending calls,
// overlap digits, call information, hold and retrieve, messages, billing.
// The call's data and what goes to the network are the line model's.
#include "isdn/cc_support.h"
#include "sim/gc_scenario.h"

using namespace simboard;

namespace {

using Call = GcLine::Call;

// The line's answer to the network's hold or retrieve request, confirmed by
// the event of its outcome.
int Answer(IsdnLine& l, bool retrieve, bool accept, int cause) {
  if (int e = IsdnError(l.line->AnswerHold(retrieve, accept, cause))) return e;
  IsdnPost(l, retrieve ? (accept ? CCEV_RETRIEVEACK : CCEV_RETRIEVEREJ) : (accept ? CCEV_HOLDACK : CCEV_HOLDREJ), 0,
           kIsdnAnswerMs);
  return 0;
}

// A hold or retrieve request: the far end acknowledges or, told to, rejects.
int Request(IsdnLine& l, bool hold) {
  if (!l.line->Present() || l.line->Held() == hold) return CC_ERR_BADSTATE;
  l.line->Record(hold ? kMsgHold : kMsgRetrieve);
  if (!l.refuseHold) return IsdnError(l.line->HoldCall(hold));
  IsdnPost(l, hold ? CCEV_HOLDREJ : CCEV_RETRIEVEREJ, CC_CAUSE_FACILITY_REJECTED, kIsdnAnswerMs);
  return 0;
}

const IE_BLK* Elements(const void* block) { return static_cast<const IE_BLK*>(block); }

}  // namespace

extern "C" {

// The block's calling number, when it has one, is the line's from then on.
int cc_MakeCall(int linedev, long* crn_buf, char* phone_num, MAKECALL_BLK* makecallp, int, unsigned long) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    if (!crn_buf || !phone_num) return CC_ERR_BADPARM;
    if (l.chanState != ISDN_IN_SERVICE || l.line->Blocked()) return CC_ERR_BADSTATE;
    if (makecallp && makecallp->isdn.origination_phone_number[0]) {
      char from[sizeof makecallp->isdn.origination_phone_number + 1] = {};
      std::memcpy(from, makecallp->isdn.origination_phone_number, sizeof from - 1);
      if (int e = IsdnError(l.line->SetCallingNum(from))) return e;
    }
    long crn = 0;
    l.line->UseCallBlock(makecallp, sizeof(MAKECALL_BLK));
    if (l.line->MakeCall(&crn, phone_num) != 0) return CC_ERR_BADSTATE;
    *crn_buf = crn;
    return 0;
  });
}

int cc_WaitCall(int linedev, long*, WAITCALL_BLK*, int, unsigned long) {
  return OnIsdnLine(linedev, [](IsdnLine& l, Access&) {
    return l.chanState == ISDN_IN_SERVICE ? IsdnError(l.line->WaitCall()) : CC_ERR_BADSTATE;
  });
}

int cc_AcceptCall(long crn, int, unsigned long) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return IsdnError(l.line->AcceptCall()); });
}

int cc_AnswerCall(long crn, int, unsigned long) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return IsdnError(l.line->AnswerCall()); });
}

int cc_DropCall(long crn, int cause, unsigned long) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return IsdnError(l.line->DropCall(cause)); });
}

int cc_ReleaseCall(long crn) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return IsdnError(l.line->ReleaseCall()); });
}

int cc_ReleaseCallEx(long crn, unsigned long) { return cc_ReleaseCall(crn); }

int cc_CallState(long crn, int* state_ptr) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return state_ptr ? (*state_ptr = IsdnCallState(l), 0) : CC_ERR_BADPARM; });
}

// The network hears that the offered call proceeds.
int cc_CallAck(long crn, int, int) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    if (l.line->CallState() != Call::Offered) return CC_ERR_BADSTATE;
    l.line->Record(kMsgCallProceeding);
    return 0;
  });
}

int cc_CallProgress(long crn, int indicator) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return IsdnError(l.line->CallProgress(indicator)); });
}

int cc_GetANI(long crn, char* anibuf) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return CopyOut(l.line->Ani(), anibuf); });
}

// All the digits received so far, those of the later parts included.
int cc_GetDNIS(long crn, char* dnis) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    return dnis ? IsdnError(l.line->GetCallInfo(CCINFO_CALLED_NUMBER, dnis)) : CC_ERR_BADPARM;
  });
}

// More digits of an overlap call come one part at a time; with none to
// come the request fails when its time-out (seconds) runs out.
int cc_GetMoreDigits(long crn, int numdigits, long timeout, unsigned long) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    if (numdigits <= 0 || timeout < 0) return CC_ERR_BADPARM;
    if (l.line->CallState() != Call::Offered) return CC_ERR_BADSTATE;
    if (l.line->DigitsPending()) return IsdnError(l.line->CallAck(GCACK_SERVICE_DNIS, numdigits));
    IsdnPost(l, CCEV_TIMEOUT, CC_ERR_NOINFO, timeout > 0 ? timeout * 1000 : kIsdnAnswerMs);
    return 0;
  });
}

int cc_GetCallInfo(long crn, int info_id, char* valuep) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    return valuep ? IsdnError(l.line->GetCallInfo(info_id, valuep)) : CC_ERR_BADPARM;
  });
}

// The charge the network reported for the call, when it did.
int cc_GetBilling(long crn, char* billing_buf) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    return l.chargedCrn == crn ? CopyOut(l.charge, billing_buf) : CC_ERR_NOINFO;
  });
}

int cc_GetNetCRV(long crn, int* pNetCRVBuf) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    return pNetCRVBuf ? (*pNetCRVBuf = l.line->NetworkCrv(), 0) : CC_ERR_BADPARM;
  });
}

int cc_SetBilling(long crn, int rate_type, void* ratep, unsigned long mode) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    if (rate_type < CC_RATE_NEW || rate_type > CC_RATE_FREE || !ratep) return CC_ERR_BADPARM;
    int32_t rate = 0;
    std::memcpy(&rate, ratep, sizeof rate);
    return IsdnError(l.line->SetBilling(rate_type, rate, mode == EV_ASYNC));
  });
}

int cc_SetCallingNum(int linedev, char* callingnum) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) { return IsdnError(l.line->SetCallingNum(callingnum)); });
}

int cc_SetInfoElem(int linedev, void* iep) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    const IE_BLK* block = Elements(iep);
    if (!block || block->length > CC_MAX_IE_BYTES) return CC_ERR_BADPARM;
    return IsdnError(l.line->SetInfoElem(*block));
  });
}

// The elements the network sent last.
int cc_GetInfoElem(int linedev, void* iep) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    return iep ? IsdnError(l.line->GetInfoElem(static_cast<IE_BLK*>(iep))) : CC_ERR_BADPARM;
  });
}

int cc_SndMsg(long crn, int msg_type, void* sndmsgp) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    const IE_BLK* block = Elements(sndmsgp);
    if (block && block->length > CC_MAX_IE_BYTES) return CC_ERR_BADPARM;
    Call c = l.line->CallState();
    if (c == Call::Dropped || c == Call::Disconnected) return CC_ERR_BADSTATE;
    return IsdnError(l.line->SendMessage(msg_type, block));
  });
}

int cc_HoldCall(long crn, unsigned long) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return Request(l, true); });
}
int cc_RetrieveCall(long crn, unsigned long) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return Request(l, false); });
}
int cc_HoldAck(long crn) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return Answer(l, false, true, 0); });
}
int cc_HoldRej(long crn, int cause) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return Answer(l, false, false, cause); });
}
int cc_RetrieveAck(long crn) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return Answer(l, true, true, 0); });
}
int cc_RetrieveRej(long crn, int cause) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return Answer(l, true, false, cause); });
}

}  // extern "C"
