// Assignment, asynchronous-mode, log and About members.
#include "voice_object.h"

#include "comobject/log_level.h"

namespace {

using Kind = CObjectFramework::MemberKind;

}  // namespace

HRESULT CVoiceObj::TrunkAssign(LONG TrunkChannel) {
  return Member("TrunkAssign", Kind::Method, [&] {
    Trace().Method("TrunkAssign", {{"TrunkChannel", static_cast<long>(TrunkChannel)}});
    // No check is made here before the call. AssignTrunk's outcome is not examined either, so the
    // result line is traced whenever it returns normally.
    AssignTrunk(TrunkChannel);
    Trace().Result("TrunkAssign");
  });
}

HRESULT CVoiceObj::MediaAssign(LONG MediaChannel) {
  return Member("MediaAssign", Kind::Method, [&] {
    Trace().Method("MediaAssign", {{"MediaChannel", static_cast<long>(MediaChannel)}});
    AssignMedia(MediaChannel);
    Trace().Result("MediaAssign");
  });
}

HRESULT CVoiceObj::TrunkUnassign() {
  return Member("TrunkUnassign", Kind::Method, [&] {
    Trace().Method("TrunkUnassign");
    // Unassigning has to pass this check first; a refusal leaves the trunk assigned and traces no
    // result.
    if (!CheckAssignAllowed()) return;
    UnassignTrunk();
    Trace().Result("TrunkUnassign");
  });
}

HRESULT CVoiceObj::MediaUnassign() {
  return Member("MediaUnassign", Kind::Method, [&] {
    Trace().Method("MediaUnassign");
    if (!CheckAssignAllowed()) return;
    UnassignMedia();
    Trace().Result("MediaUnassign");
  });
}

HRESULT CVoiceObj::AssignCompatibleTrunkChannel(RES_TYPE ResType, LONG ResIndex) {
  return Member("AssignCompatibleTrunkChannel", Kind::Method, [&] {
    Trace().Method("AssignCompatibleTrunkChannel",
                   {{"ResType", static_cast<long>(ResType)}, {"ResIndex", static_cast<long>(ResIndex)}});
    // The client's enum is cast straight to the device layer's RESTYPE, so the two must keep the
    // same numeric values. The first argument says which of the object's two devices is to be
    // assigned, while ResType and ResIndex describe the resource it has to be compatible with.
    AssignCompatible(VoiceDevice::kTrunk, static_cast<RESTYPE>(ResType), ResIndex);
    Trace().Result("AssignCompatibleTrunkChannel");
  });
}

HRESULT CVoiceObj::AssignCompatibleMediaChannel(RES_TYPE ResType, LONG ResIndex) {
  return Member("AssignCompatibleMediaChannel", Kind::Method, [&] {
    Trace().Method("AssignCompatibleMediaChannel",
                   {{"ResType", static_cast<long>(ResType)}, {"ResIndex", static_cast<long>(ResIndex)}});
    // This is the same call as for the trunk, with only the device to be assigned changed.
    AssignCompatible(VoiceDevice::kMedia, static_cast<RESTYPE>(ResType), ResIndex);
    Trace().Result("AssignCompatibleMediaChannel");
  });
}

HRESULT CVoiceObj::EnableAsync() {
  return Member("EnableAsync", Kind::Method, [&] {
    Trace().Method("EnableAsync");
    // Asynchronous mode can be switched only while a trunk is assigned, and the same holds for the
    // three members that follow. A refusal skips the switch, but the result line is still traced.
    if (CheckTrunk()) waits_.EnableAsync();
    Trace().Result("EnableAsync");
  });
}

HRESULT CVoiceObj::DisableAsync() {
  return Member("DisableAsync", Kind::Method, [&] {
    Trace().Method("DisableAsync");
    if (CheckTrunk()) waits_.DisableAsync();
    Trace().Result("DisableAsync");
  });
}

HRESULT CVoiceObj::EnableAsyncCompleteEvent() {
  return Member("EnableAsyncCompleteEvent", Kind::Method, [&] {
    Trace().Method("EnableAsyncCompleteEvent");
    if (CheckTrunk()) waits_.EnableAsyncCompleteEvent();
    Trace().Result("EnableAsyncCompleteEvent");
  });
}

HRESULT CVoiceObj::DisableAsyncCompleteEvent() {
  return Member("DisableAsyncCompleteEvent", Kind::Method, [&] {
    Trace().Method("DisableAsyncCompleteEvent");
    if (CheckTrunk()) waits_.DisableAsyncCompleteEvent();
    Trace().Result("DisableAsyncCompleteEvent");
  });
}

HRESULT CVoiceObj::WaitAsync() {
  return Member("WaitAsync", Kind::Method, [&] {
    Trace().Method("WaitAsync");
    // No trunk check is made here, unlike in the members that switch the mode.
    waits_.WaitAsync();
    Trace().Result("WaitAsync");
  });
}

HRESULT CVoiceObj::SetLogLevel(LOG_LEVEL LogLevel) {
  return Member("SetLogLevel", Kind::Method, [&] {
    Trace().Method("SetLogLevel", {{"LogLevel", static_cast<long>(LogLevel)}});
    // The leading :: is needed, because inside the class the plain name would find this member and
    // not the free function. What is stored is the level the function returns, not the argument,
    // so GetLogLevel reports the level that function settled on.
    logLevel_ = logProperty_ = ::SetLogLevel(Log(), LogLevel);
    Trace().Result("SetLogLevel");
  });
}

HRESULT CVoiceObj::GetLogLevel(LOG_LEVEL* result) {
  return Member("GetLogLevel", Kind::Method, [&] {
    Trace().Method("GetLogLevel");
    *result = static_cast<LOG_LEVEL>(logLevel_);
    Trace().Result("GetLogLevel", logLevel_);
  });
}

HRESULT CVoiceObj::LogWrite(BSTR TextLine) {
  // Only the caller's line is written, without the entry and result lines that the other members
  // add around their work.
  return Member("LogWrite", Kind::Method, [&] { Trace().Line(com::BstrToUtf8(TextLine)); });
}

HRESULT CVoiceObj::SaveLogFile(BSTR szFileName, VARIANT_BOOL bOKToOverwrite) {
  return Member("SaveLogFile", Kind::Method, [&] {
    std::string name = com::BstrToUtf8(szFileName);
    // Comparing with zero accepts every non-zero VARIANT_BOOL as true, both the standard
    // VARIANT_TRUE, which is -1, and a plain 1.
    Trace().Method("SaveLogFile", {{"szFileName", name}, {"bOKToOverwrite", bOKToOverwrite != 0}});
    if (!Log().SaveLogFile(name.c_str(), bOKToOverwrite != 0)) {
      Errors().Set(CSE_SAVELOG_FAILURE, "Unable to save the log file.");
      return;
    }
    Trace().Result("SaveLogFile");
  });
}

HRESULT CVoiceObj::About() {
  return Member("About", Kind::Method, [&] { ShowAbout(); });
}
