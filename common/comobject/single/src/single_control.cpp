// Abort and reset, the asynchronous mode, the state and its waits, the
// inventory, listening, and the log and About members.
#include "comobject/single_resource.h"

#include "comobject/log_level.h"
#include "platform/text.h"
#include "velim/dev.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"

#include <algorithm>
#include <limits>

namespace {

using Kind = CObjectFramework::MemberKind;

// A long, like the seconds it is combined with below.
constexpr long kMsPerSecond = 1000;

// Seconds as the pump's limit; 0 (and anything below) is none.
DWORD SecondsLimitMs(long seconds) {
  // The largest number of whole seconds that fits a DWORD of milliseconds, 4294967295 / 1000 =
  // 4294967. A limit of 5 becomes 5000, while 5000000 is cut to 4294967 and becomes 4294967000;
  // without the cut the product would wrap round to a much shorter wait.
  constexpr long kMaxSeconds = static_cast<long>(std::numeric_limits<DWORD>::max() / kMsPerSecond);
  if (seconds <= 0) return 0;
  return static_cast<DWORD>(std::min(seconds, kMaxSeconds)) * kMsPerSecond;
}

}  // namespace

HRESULT CSingleResourceObject::AbortMember() {
  return Member("Abort", Kind::Method, [&] {
    Trace().Method("Abort");
    // Has to come before the dereference of m_pDev, which is null while no resource is assigned.
    // The check sets the error itself, so the body only returns.
    if (!CheckAssigned()) return;
    waits_.AbortDevice(*m_pDev, 1);
    Trace().Result("Abort");
  });
}

HRESULT CSingleResourceObject::ResetMember() {
  return Member("Reset", Kind::Method, [&] {
    Trace().Method("Reset");
    if (!CheckAssigned()) return;
    waits_.ResetDevice(*m_pDev, 1);
    Trace().Result("Reset");
  });
}

// Shared body of the four asynchronous switches: it checks the assignment, then calls the given
// CDeviceWaits method on this object's waits_. The name is used for Member and for both trace
// lines, so it has to be the member's public name.
HRESULT CSingleResourceObject::AsyncSwitch(const char* name, void (CDeviceWaits::*action)()) {
  return Member(name, Kind::Method, [&] {
    Trace().Method(name);
    if (!CheckAssigned()) return;
    (waits_.*action)();
    Trace().Result(name);
  });
}

HRESULT CSingleResourceObject::EnableAsyncMember() { return AsyncSwitch("EnableAsync", &CDeviceWaits::EnableAsync); }
HRESULT CSingleResourceObject::DisableAsyncMember() {
  return AsyncSwitch("DisableAsync", &CDeviceWaits::DisableAsync);
}
HRESULT CSingleResourceObject::EnableAsyncCompleteEventMember() {
  return AsyncSwitch("EnableAsyncCompleteEvent", &CDeviceWaits::EnableAsyncCompleteEvent);
}
HRESULT CSingleResourceObject::DisableAsyncCompleteEventMember() {
  return AsyncSwitch("DisableAsyncCompleteEvent", &CDeviceWaits::DisableAsyncCompleteEvent);
}

HRESULT CSingleResourceObject::WaitAsyncMember() {
  return Member("WaitAsync", Kind::Method, [&] {
    Trace().Method("WaitAsync");
    // Unlike the switches above, this does not ask for an assigned resource; what there is to wait
    // for is left to waits_.
    waits_.WaitAsync();
    Trace().Result("WaitAsync");
  });
}

// The result is cleared before Member runs, so a refused call gives 0 and not whatever the caller
// had in it.
HRESULT CSingleResourceObject::GetStateMember(LONG* result) {
  *result = 0;
  return Member("GetState", Kind::Method, [&] {
    Trace().Method("GetState");
    if (!CheckAssigned()) return;
    *result = static_cast<LONG>(m_pDev->GetState());
    Trace().Result("GetState", static_cast<long>(*result));
  });
}

HRESULT CSingleResourceObject::GetStateNameMember(BSTR* result) {
  *result = nullptr;
  return Member("GetStateName", Kind::Method, [&] {
    Trace().Method("GetStateName");
    if (!CheckAssigned()) return;
    // The state is read once and its text used for both the result and the trace, so the two
    // cannot differ if the device changes state in between.
    const char* name = StripPrefix(DevStateToStr(m_pDev->GetState()));
    *result = com::BstrFromUtf8(name);
    Trace().Result("GetStateName", name);
  });
}

HRESULT CSingleResourceObject::WaitForStateChangeMember(LONG iTimeout, LONG* result) {
  *result = 0;
  return Member("WaitForStateChange", Kind::Method, [&] {
    Trace().Method("WaitForStateChange", {{"iTimeout", static_cast<long>(iTimeout)}});
    if (!CheckAssigned()) return;
    bool timedOut = false;
    // The timeout comes in seconds; 0 or a negative value waits without limit. m_pDev is tested
    // again after the wait because closing the resource sets it to null, and the state is then
    // given as Undefined.
    waits_.WaitStateChange(signals_, SecondsLimitMs(iTimeout), &timedOut);
    // On a timeout the result keeps the 0 set at the start, and the caller learns the reason from
    // the Timeout error.
    if (timedOut) {
      Errors().Set(Cse::Timeout, "WaitForStateChange timed out.");
      return;
    }
    *result = static_cast<LONG>(m_pDev ? m_pDev->GetState() : DEVSTATE_Undefined);
    Trace().Result("WaitForStateChange", static_cast<long>(*result));
  });
}

HRESULT CSingleResourceObject::GetCountMember(LONG* result) {
  *result = 0;
  return Member("GetCount", Kind::Method, [&] {
    Trace().Method("GetCount");
    int count = 0;
    // Counts the devices of the object's type, not those it holds, so no assignment is needed. A
    // failed query is reported as 0.
    if (!CDevMgr::GetResDevCount(class_.resType, &count)) count = 0;
    *result = count;
    Trace().Result("GetCount", static_cast<long>(count));
  });
}

// A failed conversion leaves the result as the caller passed it.
HRESULT CSingleResourceObject::TechMember(const char* name, LONG iResIndex, bool wantType, LONG* result) {
  // Shared body of GetTechIndex and GetTechType: one conversion yields both values and wantType
  // picks which to return. A resource must be assigned even when the caller names another index.
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, {{"iResIndex", static_cast<long>(iResIndex)}});
    if (!CheckAssigned()) return;
    // Index -1 stands for the object's own device: with index 4 assigned, GetTechIndex(-1) asks
    // about resource 4.
    int index = iResIndex == -1 ? m_pDev->GetResIndex() : static_cast<int>(iResIndex);
    TECHTYPE tech = TECHTYPE_Undefined;
    int techIndex = -1;
    if (!CDevMgr::ResToTech(class_.resType, index, &tech, &techIndex)) return;
    *result = wantType ? static_cast<LONG>(tech) : techIndex;
    Trace().Result(name, static_cast<long>(*result));
  });
}

HRESULT CSingleResourceObject::GetTechIndexMember(LONG iResIndex, LONG* result) {
  return TechMember("GetTechIndex", iResIndex, false, result);
}

HRESULT CSingleResourceObject::GetTechTypeMember(LONG iResIndex, LONG* result) {
  return TechMember("GetTechType", iResIndex, true, result);
}

HRESULT CSingleResourceObject::ListenToMember(LONG ResourceType, LONG iResIndex) {
  // Converts the other resource to its technology type and index, which is what the device's
  // ListenTo takes, then waits if the device answers later.
  return Member("ListenTo", Kind::Method, [&] {
    Trace().Method("ListenTo", {{"ResourceType", static_cast<long>(ResourceType)},
                                {"iResIndex", static_cast<long>(iResIndex)}});
    if (!CheckAssigned()) return;
    // Stays false when the object is busy, the conversion fails, the device refuses or the
    // completion reports failure, so the result line is traced only after real success.
    bool done = false;
    // The busy flag stays up through the completion wait inside, so a second such command arriving
    // meanwhile is refused with the Busy error.
    WhileBusy([&] {
      TECHTYPE tech = TECHTYPE_Undefined;
      int techIndex = -1;
      bool pending = false;
      if (!CDevMgr::ResToTech(static_cast<RESTYPE>(ResourceType), static_cast<int>(iResIndex), &tech, &techIndex))
        return;
      if (!m_pDev->ListenTo(tech, techIndex, &pending)) return;
      // Waits only when the device left the operation pending; a command finished at once counts
      // as done without a wait.
      done = !pending || WaitOperationComplete();
    });
    if (done) Trace().Result("ListenTo");
  });
}

HRESULT CSingleResourceObject::UnListenMember() {
  return Member("UnListen", Kind::Method, [&] {
    Trace().Method("UnListen");
    if (!CheckAssigned()) return;
    bool done = false;
    // Same course as ListenTo, but with no other resource to convert.
    WhileBusy([&] {
      bool pending = false;
      if (!m_pDev->Unlisten(&pending)) return;
      done = !pending || WaitOperationComplete();
    });
    if (done) Trace().Result("UnListen");
  });
}

HRESULT CSingleResourceObject::LogWriteMember(BSTR TextLine) {
  // Writes just the caller's text, without the entry and result lines the other members trace.
  return Member("LogWrite", Kind::Method, [&] { Trace().Line(com::BstrToUtf8(TextLine)); });
}

HRESULT CSingleResourceObject::SaveLogFileMember(BSTR szFileName, VARIANT_BOOL bOKToOverwrite) {
  return Member("SaveLogFile", Kind::Method, [&] {
    std::string name = com::BstrToUtf8(szFileName);
    Trace().Method("SaveLogFile", {{"szFileName", name}, {"bOKToOverwrite", bOKToOverwrite != 0}});
    // Any nonzero VARIANT_BOOL counts as permission to overwrite; the test turns it into a plain
    // bool.
    if (!Log().SaveLogFile(name.c_str(), bOKToOverwrite != 0)) {
      Errors().Set(Cse::SaveLogFailure, "Unable to save the log file.");
      return;
    }
    Trace().Result("SaveLogFile");
  });
}

HRESULT CSingleResourceObject::GetLogLevelMember(LONG* result) {
  // Reports the stored level, 1 until SetLogLevel is called, and needs no assigned resource.
  return Member("GetLogLevel", Kind::Method, [&] {
    Trace().Method("GetLogLevel");
    *result = static_cast<LONG>(logLevel_);
    Trace().Result("GetLogLevel", logLevel_);
  });
}

HRESULT CSingleResourceObject::SetLogLevelMember(LONG LogLevel) {
  return Member("SetLogLevel", Kind::Method, [&] {
    Trace().Method("SetLogLevel", {{"LogLevel", static_cast<long>(LogLevel)}});
    // Stores what the helper returns rather than the argument, so GetLogLevel reports that
    // returned level.
    logLevel_ = ::SetLogLevel(Log(), static_cast<int>(LogLevel));
    Trace().Result("SetLogLevel");
  });
}

HRESULT CSingleResourceObject::AboutMember() {
  return Member("About", Kind::Method, [&] { ShowAbout(); });
}
