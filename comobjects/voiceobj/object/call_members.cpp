// The members that drive the trunk: commands, transfers, capability and
// caller-information queries, the caller identity of the next call, and the
// trunk's state.
#include "voice_object.h"

#include "platform/text.h"
#include "velim/enum_names.h"
#include "velim/regid.h"
#include "velim/trunkdev.h"

#include <new>

namespace {

using Kind = CObjectFramework::MemberKind;

// These sizes are both the length of the buffer that CallerText allocates and the limit it gives
// the trunk's getter, so the two cannot drift apart.
constexpr int kNumberBytes = 64;
constexpr int kNameBytes = 128;

std::string Utf8(BSTR b) { return com::BstrToUtf8(b); }

}  // namespace

// A command whose end is the trunk's next state change (or, in
// asynchronous mode, a pending command).
HRESULT CVoiceObj::TrunkCommand(const char* name, bool (CTrunkDev::*command)()) {
  // The caller supplies the trunk method as a member pointer, and the six commands below differ
  // only in that pointer and the traced name. The steps run in a fixed order: check, command,
  // wait, trace.
  return Member(name, Kind::Method, [&] {
    Trace().Method(name);
    // The trunk check comes first, and a failure there skips the busy check. Both come before the
    // command, so a pending asynchronous operation blocks a second one from being started.
    if (!CheckTrunk() || !CheckNotAsyncBusy()) return;
    CTrunkDev* trunk = TrunkDevice();
    // A command that returns false ends the member here, with no wait begun and no result line in
    // the trace.
    if (!trunk || !(trunk->*command)()) return;
    waits_.AsyncWaitStateChange(VoiceDevice::kTrunk, "Trunk");
    Trace().Result(name);
  });
}

HRESULT CVoiceObj::AnswerCall() { return TrunkCommand("AnswerCall", &CTrunkDev::Accept); }
HRESULT CVoiceObj::RejectCall() { return TrunkCommand("RejectCall", &CTrunkDev::Reject); }
HRESULT CVoiceObj::TrunkBlock() { return TrunkCommand("TrunkBlock", &CTrunkDev::Block); }
HRESULT CVoiceObj::TrunkUnBlock() { return TrunkCommand("TrunkUnBlock", &CTrunkDev::UnBlock); }
HRESULT CVoiceObj::TrunkHold() { return TrunkCommand("TrunkHold", &CTrunkDev::Hold); }
HRESULT CVoiceObj::TrunkHoldRetrieve() { return TrunkCommand("TrunkHoldRetrieve", &CTrunkDev::Retrieve); }

HRESULT CVoiceObj::MakeCall(BSTR PhoneNumber, VARIANT DoAnalysis) {
  return Member("MakeCall", Kind::Method, [&] {
    // The optional argument is decoded before the entry is traced, so the trace shows the value in
    // effect. Leaving out DoAnalysis gives true, and an argument that cannot be decoded ends the
    // member before the trunk is touched.
    bool analysis = true;
    if (!CheckOptionalBoolArg(DoAnalysis, true, &analysis)) return;
    Trace().Method("MakeCall", {{"PhoneNumber", Utf8(PhoneNumber)}, {"DoAnalysis", analysis}});
    if (!CheckTrunk() || !CheckNotAsyncBusy()) return;
    // The glare flag is cleared before dialling, so it cannot carry over from an earlier call even
    // when this one fails to start.
    glareDetected_ = false;
    CTrunkDev* trunk = TrunkDevice();
    if (!trunk || !trunk->Call(plat::U16ToAnsi(com::BstrView(PhoneNumber)).c_str(), analysis)) return;
    // The hangup flags are cleared only once the call has started, so a failed start leaves them
    // as they were. Clearing them ahead of the wait also means that a value set while waiting is
    // kept.
    hangupError_ = deferredHangup_ = false;
    waits_.AsyncWaitStateChange(VoiceDevice::kTrunk, "Trunk");
    Trace().Result("MakeCall");
  });
}

HRESULT CVoiceObj::DisconnectCall() {
  return Member("DisconnectCall", Kind::Method, [&] {
    Trace().Method("DisconnectCall");
    if (!CheckTrunk() || !CheckNotAsyncBusy()) return;
    glareDetected_ = false;
    CTrunkDev* trunk = TrunkDevice();
    if (!trunk || !trunk->Disconnect()) return;
    waits_.AsyncWaitStateChange(VoiceDevice::kTrunk, "Trunk");
    // Here the hangup flags are cleared after the wait, the reverse of MakeCall, so whatever was
    // set while the call was being taken down is dropped with it.
    hangupError_ = deferredHangup_ = false;
    Trace().Result("DisconnectCall");
  });
}

// A transfer of the connected call ('stateText' ends the refusal in any
// other state).
HRESULT CVoiceObj::TransferMember(const char* name, BSTR number, bool supervised, const char* stateText) {
  // The four transfer members without a call handle share this body. They choose the traced name,
  // the supervised flag and the words that end the error text.
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, {{"PhoneNumber", Utf8(number)}});
    if (!CheckTrunk() || !CheckNotAsyncBusy()) return;
    CTrunkDev* trunk = TrunkDevice();
    if (!trunk) return;
    // The state is read once, so the state that is tested is also the one named in the error
    // message. With stateText "blind transfer", the message ends "must be connected to blind
    // transfer."
    DEVSTATE state = trunk->GetState();
    if (state != DEVSTATE_Connected) {
      Errors().Set(Cse::InvalidState, "Trunk state is %s, must be connected to %s.", TrunkStateNameOf(state), stateText);
      return;
    }
    // The last argument is the call handle, which is zero here. TrunkTransferConsultative is the
    // member that passes one.
    if (!trunk->Transfer(plat::U16ToAnsi(com::BstrView(number)).c_str(), supervised, 0)) return;
    waits_.AsyncWaitStateChange(VoiceDevice::kTrunk, "Trunk");
    Trace().Result(name);
  });
}

// This member and TrunkTransferSupervised do the same work and differ only in the name that is
// traced.
HRESULT CVoiceObj::TrunkTransfer(BSTR PhoneNumber) {
  return TransferMember("TrunkTransfer", PhoneNumber, true, "transfer");
}
HRESULT CVoiceObj::TrunkTransferSupervised(BSTR PhoneNumber) {
  return TransferMember("TrunkTransferSupervised", PhoneNumber, true, "transfer");
}
// This member and TrunkTransferBlind are likewise one operation under two names, with the
// supervised flag off.
HRESULT CVoiceObj::TrunkBlindTransfer(BSTR PhoneNumber) {
  return TransferMember("TrunkBlindTransfer", PhoneNumber, false, "blind transfer");
}
HRESULT CVoiceObj::TrunkTransferBlind(BSTR PhoneNumber) {
  return TransferMember("TrunkTransferBlind", PhoneNumber, false, "blind transfer");
}

HRESULT CVoiceObj::TrunkTransferConsultative(VARIANT CallHandle) {
  return Member("TrunkTransferConsultative", Kind::Method, [&] {
    // A call without CallHandle uses handle 0. The argument is decoded ahead of the trace, as in
    // MakeCall.
    long handle = 0;
    if (!CheckOptionalIntArg(CallHandle, 0, &handle)) return;
    Trace().Method("TrunkTransferConsultative", {{"CallHandle", handle}});
    if (!CheckTrunk() || !CheckNotAsyncBusy()) return;
    CTrunkDev* trunk = TrunkDevice();
    if (!trunk) return;
    DEVSTATE state = trunk->GetState();
    if (state != DEVSTATE_Connected) {
      Errors().Set(Cse::InvalidState, "Trunk state is %s, must be connected to transfer.", TrunkStateNameOf(state));
      return;
    }
    // The other call is given by its handle, so no number is passed. The supervised flag is off
    // here, as it is for a blind transfer, and the handle is what sets the two requests apart.
    if (!trunk->Transfer("", false, handle)) return;
    waits_.AsyncWaitStateChange(VoiceDevice::kTrunk, "Trunk");
    Trace().Result("TrunkTransferConsultative");
  });
}

HRESULT CVoiceObj::TrunkFlag(const char* name, bool (CTrunkDev::*query)(bool*), VARIANT_BOOL* result) {
  // The result is set to false before the checks, so a caller without a trunk, or one whose query
  // fails, still gets a defined value. Queries do not test for a pending asynchronous operation,
  // because they start nothing that has to be waited for.
  return Member(name, Kind::Method, [&] {
    Trace().Method(name);
    *result = VARIANT_FALSE;
    if (!CheckTrunk()) return;
    bool flag = false;
    CTrunkDev* trunk = TrunkDevice();
    if (!trunk || !(trunk->*query)(&flag)) return;
    *result = flag ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Result(name, flag);
  });
}

HRESULT CVoiceObj::IsANIAvailable(VARIANT_BOOL* result) {
  // TrunkFlag cannot serve here because this device query fills two flags. The second one, for the
  // name, is read and then dropped.
  return Member("IsANIAvailable", Kind::Method, [&] {
    Trace().Method("IsANIAvailable");
    *result = VARIANT_FALSE;
    if (!CheckTrunk()) return;
    bool available = false, name = false;
    CTrunkDev* trunk = TrunkDevice();
    if (!trunk || !trunk->IsANIAvailable(&available, &name)) return;
    *result = available ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Result("IsANIAvailable", available);
  });
}

HRESULT CVoiceObj::IsANISupported(VARIANT_BOOL* result) {
  return TrunkFlag("IsANISupported", &CTrunkDev::IsANISupported, result);
}
HRESULT CVoiceObj::IsDNISAvailable(VARIANT_BOOL* result) {
  return TrunkFlag("IsDNISAvailable", &CTrunkDev::IsDNISAvailable, result);
}
HRESULT CVoiceObj::IsDNISSupported(VARIANT_BOOL* result) {
  return TrunkFlag("IsDNISSupported", &CTrunkDev::IsDNISSupported, result);
}
HRESULT CVoiceObj::TrunkTransferBlindSupported(VARIANT_BOOL* result) {
  return TrunkFlag("TrunkTransferBlindSupported", &CTrunkDev::TransferBlindSupported, result);
}
HRESULT CVoiceObj::TrunkTransferSupervisedSupported(VARIANT_BOOL* result) {
  return TrunkFlag("TrunkTransferSupervisedSupported", &CTrunkDev::TransferSupervisedSupported, result);
}
HRESULT CVoiceObj::TrunkTransferConsultativeSupported(VARIANT_BOOL* result) {
  return TrunkFlag("TrunkTransferConsultativeSupported", &CTrunkDev::TransferConsultativeSupported, result);
}

// The caller's number, dialled number or name of the current call, read
// into the cached text (empty when the trunk cannot tell).
HRESULT CVoiceObj::CallerText(const char* name, std::string* cached, bool (CTrunkDev::*get)(char*, int, int*),
                              int size, BSTR* value) {
  return Member(name, Kind::PropGet, [&] {
    Trace().GetEntry(name);
    // The cached text is emptied before anything can fail, so the text of an earlier call never
    // survives a failed read.
    cached->clear();
    if (!CheckTrunk()) return;
    std::string buffer;
    // A failed allocation is reported as an error of the member and does not leave it as a C++
    // exception.
    try {
      buffer.assign(static_cast<std::size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
      Errors().Set(CSE_NOTENOUGHMEMORY, "Out of memory in the Get%s method.", name);
      return;
    }
    int length = 0;
    CTrunkDev* trunk = TrunkDevice();
    // Copying through c_str() ends the text at the first zero byte. With a 64-byte buffer holding
    // "5551234", the cached text is 7 characters long, not 64. The length returned by the getter
    // is not used.
    if (trunk && (trunk->*get)(buffer.data(), size, &length)) cached->assign(buffer.c_str());
    *value = com::BstrFromU16(plat::AnsiToU16(*cached));
    Trace().Get(name, *cached);
  });
}

HRESULT CVoiceObj::get_ANI(BSTR* value) { return CallerText("ANI", &ani_, &CTrunkDev::GetANI, kNumberBytes, value); }
HRESULT CVoiceObj::get_DNIS(BSTR* value) { return CallerText("DNIS", &dnis_, &CTrunkDev::GetDNIS, kNumberBytes, value); }
HRESULT CVoiceObj::get_CallerName(BSTR* value) {
  return CallerText("CallerName", &callerName_, &CTrunkDev::GetCallerName, kNameBytes, value);
}

HRESULT CVoiceObj::SetCallerID(BSTR Name, BSTR Number) {
  return Member("SetCallerID", Kind::Method, [&] {
    Trace().Method("SetCallerID", {{"Name", Utf8(Name)}, {"Number", Utf8(Number)}});
    if (!CheckTrunk()) return;
    WhileBusy([&] {
      // Writes one text register and waits if the device reports the write as pending. It gives
      // true when the write finished at once or the wait succeeded, so the two writes below run
      // strictly one after the other.
      auto set = [&](REGID id, const std::string& text) {
        bool pending = false;
        if (!trunk_.dev->SetStr(id, text.c_str(), &pending)) return false;
        return !pending || waits_.WaitOperationComplete(trunk_.signals, "Trunk Operation Complete error");
      };
      if (!set(REGID_R4MsTrunkCallerIdName, plat::U16ToAnsi(com::BstrView(Name)))) return;
      // The name is written first. If the number then fails, the name is blanked again, so the
      // next call does not go out with a new name beside an old number.
      if (!set(REGID_R4MsTrunkCallerIdNumber, plat::U16ToAnsi(com::BstrView(Number))))
        set(REGID_R4MsTrunkCallerIdName, "");
    });
    Trace().Result("SetCallerID");
  });
}

const char* CVoiceObj::TrunkStateNameOf(DEVSTATE state) { return StripPrefix(DevStateToStr(state)); }

HRESULT CVoiceObj::GetTrunkState(DEV_STATE* result) {
  return Member("GetTrunkState", Kind::Method, [&] {
    Trace().Method("GetTrunkState");
    *result = static_cast<DEV_STATE>(0);
    // This check must stay ahead of the device access, because the lines after it use trunk_.dev
    // without testing it.
    if (!CheckTrunk()) return;
    *result = static_cast<DEV_STATE>(trunk_.dev->GetState());
    Trace().Result("GetTrunkState", static_cast<long>(*result));
  });
}

HRESULT CVoiceObj::GetTrunkStateName(BSTR* result) {
  return Member("GetTrunkStateName", Kind::Method, [&] {
    Trace().Method("GetTrunkStateName");
    if (!CheckTrunk()) return;
    std::string stateName = TrunkStateNameOf(trunk_.dev->GetState());
    *result = com::BstrFromUtf8(stateName);
    Trace().Result("GetTrunkStateName", stateName);
  });
}

HRESULT CVoiceObj::get_TrunkState(DEV_STATE* value) {
  return Member("get_TrunkState", Kind::PropGet, [&] {
    Trace().GetEntry("TrunkState");
    if (!CheckTrunk()) return;
    // The property keeps the state it read in trunkState_, whereas the GetTrunkState method
    // returns the state without storing it.
    trunkState_ = trunk_.dev->GetState();
    *value = static_cast<DEV_STATE>(trunkState_);
    Trace().Get("TrunkState", trunkState_);
  });
}

HRESULT CVoiceObj::get_TrunkStateName(BSTR* value) {
  return Member("get_TrunkStateName", Kind::PropGet, [&] {
    Trace().GetEntry("TrunkStateName");
    // CheckTrunk is not called, so with no trunk assigned the property answers with the name of
    // the undefined state and sets no error here. GetTrunkStateName runs the check and gives no
    // name in that case.
    DEVSTATE state = trunk_.assigned && trunk_.dev ? trunk_.dev->GetState() : DEVSTATE_Undefined;
    std::string stateName = TrunkStateNameOf(state);
    *value = com::BstrFromUtf8(stateName);
    Trace().Get("TrunkStateName", stateName);
  });
}

HRESULT CVoiceObj::get_TrunkTechnology(TECH_TYPE* value) {
  return Member("get_TrunkTechnology", Kind::PropGet, [&] {
    Trace().GetEntry("TrunkTechnology");
    if (!CheckTrunk()) return;
    *value = static_cast<TECH_TYPE>(trunk_.dev->GetTechType());
    Trace().Get("TrunkTechnology", static_cast<long>(*value));
  });
}
