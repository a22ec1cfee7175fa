// The ISDN library's call functions (cc_): placing, taking and ending calls,
// overlap digits, call information, hold and retrieve, messages, billing.
#include <cstdio>
#include <map>

#include "isdn/cc_support.h"

using namespace simboard;

namespace {

using Hold = IsdnLine::Hold;
using Call = GcLine::Call;

bool Active(const IsdnLine& l) { return l.line->Present(); }

// The digits received on the line's current call, the newly arrived added.
const std::string& Dnis(IsdnLine& l) {
  if (l.dnisCrn != l.line->Crn()) l.dnis.clear(), l.dnisCrn = l.line->Crn();
  l.dnis += l.line->TakeDnis();
  return l.dnis;
}

std::string Bytes(const CC_IE_BLK* block) {
  return block ? std::string(reinterpret_cast<const char*>(block->data), block->length) : std::string();
}

// A network-side call reference value for each call, unique on the D channel.
int NetCrv(IsdnLine& l) {
  static int next = 0;
  static std::map<long, int> crvs;
  auto it = crvs.find(l.line->Crn());
  if (it != crvs.end()) return it->second;
  next = next % 0x7FFF + 1;
  if (crvs.size() > 1024) crvs.clear();
  return crvs[l.line->Crn()] = next;
}

// Hold and retrieve: the far end acknowledges or, when told to, rejects.
int Request(IsdnLine& l, Hold from, Hold pending, bool hold) {
  if (!Active(l) || l.hold != from) return CC_ERR_BADSTATE;
  l.hold = pending;
  IsdnLog(l, hold ? "hold" : "retrieve");
  if (!l.refuseHold) return l.line->HoldCall(hold) == 0 ? 0 : CC_ERR_BADSTATE;
  IsdnPost(l, hold ? CCEV_HOLDREJ : CCEV_RETRIEVEREJ, CC_CAUSE_FACILITY_REJECTED, kIsdnAnswerMs);
  return 0;
}

// The answer to the far end's hold or retrieve request.
int Respond(IsdnLine& l, Hold from, Hold to, const std::string& what) {
  if (l.hold != from) return CC_ERR_BADSTATE;
  l.hold = to;
  IsdnLog(l, what);
  return 0;
}

}  // namespace

extern "C" {

int cc_MakeCall(int linedev, long* crn_buf, char* phone_num, MAKECALL_BLK* makecallp, int, unsigned long) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    if (!crn_buf || !phone_num) return CC_ERR_BADPARM;
    if (l.chanState != ISDN_IN_SERVICE || l.line->Blocked()) return CC_ERR_BADSTATE;
    long crn = 0;
    if (l.line->MakeCall(&crn, phone_num) != 0) return CC_ERR_BADSTATE;
    *crn_buf = crn;
    std::string from = l.callingNumber;
    if (from.empty() && makecallp)
      from.assign(makecallp->isdn.origination_phone_number,
                  strnlen(makecallp->isdn.origination_phone_number, sizeof makecallp->isdn.origination_phone_number));
    IsdnLog(l, "setup " + std::string(phone_num) + " from " + (from.empty() ? "-" : from), l.ies);
    l.ies.clear();
    l.hold = Hold::None;
    return 0;
  });
}

int cc_WaitCall(int linedev, long*, WAITCALL_BLK*, int, unsigned long) {
  return OnIsdnLine(linedev, [](IsdnLine& l, Access&) { return l.chanState == ISDN_IN_SERVICE ? l.line->WaitCall() : CC_ERR_BADSTATE; });
}

int cc_AcceptCall(long crn, int, unsigned long) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return l.line->AcceptCall() == 0 ? 0 : CC_ERR_BADSTATE; });
}

int cc_AnswerCall(long crn, int, unsigned long) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return l.line->AnswerCall() == 0 ? 0 : CC_ERR_BADSTATE; });
}

int cc_DropCall(long crn, int cause, unsigned long) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    if (l.line->DropCall(cause) != 0) return CC_ERR_BADSTATE;
    IsdnLog(l, "disconnect " + std::to_string(cause));
    return 0;
  });
}

int cc_ReleaseCall(long crn) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) {
    if (l.line->ReleaseCall() != 0) return CC_ERR_BADSTATE;
    l.hold = Hold::None;
    l.setupIes.clear();
    return 0;
  });
}

int cc_ReleaseCallEx(long crn, unsigned long) { return cc_ReleaseCall(crn); }

int cc_CallState(long crn, int* state_ptr) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return state_ptr ? (*state_ptr = IsdnCallState(l), 0) : CC_ERR_BADPARM; });
}

int cc_CallAck(long crn, int, int type) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    if (l.line->CallState() != Call::Offered) return CC_ERR_BADSTATE;
    IsdnLog(l, "proceeding " + std::to_string(type));
    return 0;
  });
}

int cc_CallProgress(long crn, int indicator) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    Call c = l.line->CallState();
    if (c != Call::Offered && c != Call::Accepted && c != Call::Answered) return CC_ERR_BADSTATE;
    IsdnLog(l, "progress " + std::to_string(indicator));
    return 0;
  });
}

int cc_GetANI(long crn, char* anibuf) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return CopyOut(l.line->Ani(), anibuf); });
}

int cc_GetDNIS(long crn, char* dnis) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return CopyOut(Dnis(l), dnis); });
}

// More digits of an overlap call come one part at a time; with none to
// come the request fails when its time-out (seconds) runs out.
int cc_GetMoreDigits(long crn, int numdigits, long timeout, unsigned long) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    if (numdigits <= 0 || timeout < 0) return CC_ERR_BADPARM;
    if (l.line->CallState() != Call::Offered) return CC_ERR_BADSTATE;
    if (l.line->DigitsPending()) return l.line->CallAck(GCACK_SERVICE_DNIS, numdigits) == 0 ? 0 : CC_ERR_BADSTATE;
    IsdnPost(l, CCEV_TASKFAIL, CC_ERR_NOINFO, timeout > 0 ? timeout * 1000 : kIsdnAnswerMs);
    return 0;
  });
}

int cc_GetCallInfo(long crn, int info_id, char* valuep) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    switch (info_id) {
      case CCINFO_CALLING_NUMBER: return CopyOut(l.line->Ani(), valuep);
      case CCINFO_CALLED_NUMBER: return CopyOut(Dnis(l), valuep);
      case CCINFO_IES: {
        if (!valuep) return CC_ERR_BADPARM;
        CC_IE_BLK block{};
        block.length = static_cast<uint16_t>(l.setupIes.size());
        std::memcpy(block.data, l.setupIes.data(), block.length);
        std::memcpy(valuep, &block, sizeof block.length + block.length);
        return 0;
      }
      default: return CC_ERR_BADPARM;
    }
  });
}

int cc_GetNetCRV(long crn, int* pNetCRVBuf) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) { return pNetCRVBuf ? (*pNetCRVBuf = NetCrv(l), 0) : CC_ERR_BADPARM; });
}

int cc_SetBilling(long crn, int rate_type, void* ratep, unsigned long) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    if (rate_type < CC_RATE_NEW || rate_type > CC_RATE_FREE || !ratep) return CC_ERR_BADPARM;
    if (!Active(l)) return CC_ERR_BADSTATE;
    int32_t rate = 0;
    std::memcpy(&rate, ratep, sizeof rate);
    IsdnLog(l, "billing " + std::to_string(rate_type) + " " + std::to_string(rate));
    IsdnPost(l, CCEV_SETBILLING, 0, kIsdnAnswerMs);
    return 0;
  });
}

int cc_SetCallingNum(int linedev, char* callingnum) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    if (!callingnum || std::strlen(callingnum) > 32) return CC_ERR_BADPARM;
    l.callingNumber = callingnum;
    return 0;
  });
}

int cc_SetInfoElem(int linedev, void* iep) {
  return OnIsdnLine(linedev, [&](IsdnLine& l, Access&) {
    auto* block = static_cast<const CC_IE_BLK*>(iep);
    if (!block || block->length > CC_MAX_IE_BYTES) return CC_ERR_BADPARM;
    l.ies = Bytes(block);
    return 0;
  });
}

int cc_SndMsg(long crn, int msg_type, void* sndmsgp) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    auto* block = static_cast<const CC_IE_BLK*>(sndmsgp);
    if (msg_type != CC_MSG_FACILITY && msg_type != CC_MSG_NOTIFY && msg_type != CC_MSG_INFORMATION) return CC_ERR_BADPARM;
    if (block && block->length > CC_MAX_IE_BYTES) return CC_ERR_BADPARM;
    if (l.line->CallState() == Call::Dropped || l.line->CallState() == Call::Disconnected) return CC_ERR_BADSTATE;
    char type[8];
    std::snprintf(type, sizeof type, "0x%02x", msg_type);
    IsdnLog(l, std::string("message ") + type, Bytes(block));
    return 0;
  });
}

int cc_HoldCall(long crn, unsigned long) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return Request(l, Hold::None, Hold::Requesting, true); });
}
int cc_RetrieveCall(long crn, unsigned long) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return Request(l, Hold::Held, Hold::Retrieving, false); });
}
int cc_HoldAck(long crn) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return Respond(l, Hold::RemoteHold, Hold::Held, "hold acknowledged"); });
}
int cc_HoldRej(long crn, int cause) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    return Respond(l, Hold::RemoteHold, Hold::None, "hold rejected " + std::to_string(cause));
  });
}
int cc_RetrieveAck(long crn) {
  return OnIsdnCall(crn, [](IsdnLine& l, Access&) { return Respond(l, Hold::RemoteRetrieve, Hold::None, "retrieve acknowledged"); });
}
int cc_RetrieveRej(long crn, int cause) {
  return OnIsdnCall(crn, [&](IsdnLine& l, Access&) {
    return Respond(l, Hold::RemoteRetrieve, Hold::Held, "retrieve rejected " + std::to_string(cause));
  });
}

}  // extern "C"
