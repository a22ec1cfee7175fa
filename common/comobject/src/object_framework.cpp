// Construction, destruction, the lazy start, the host side and the member
// frame of the objects.
#include "comobject/object_framework.h"

#include "com/classreg.h"
#include "comobject/object_window.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "platform/text.h"
#include "qel/build_stamp.h"

#include <cstdio>
#include <new>

namespace {

// "Built " and the build date and time.
std::string BuildStamp() {
  std::string s = QEL_BUILD_STAMP;
  std::size_t built = s.find("Built ");
  return built == std::string::npos ? s : s.substr(built);
}

}  // namespace

// A failed window does not fail construction: it leaves an init error, for which BeginMember
// refuses members. The start is posted to the window instead of run here, because run or design
// mode is asked of the client site, which is set after construction.
CObjectFramework::CObjectFramework(const ObjectIdentity& identity)
    : identity_(identity),
      tables_(ClassTablesOf(identity)),
      errors_(log_, identity, tables_.Codes()),
      events_(this, tables_.EventIid()) {
  log_.SetTimeStamp(true);
  log_.SetName(InstanceLogName().c_str());
  ReadErrorPopupSetting(log_);
  std::string path = com::ModulePathOf(&identity);
  log_.Print("%s %s loaded from %s\n", identity.objectName, BuildStamp().c_str(),
             path.empty() ? "[GetModuleFileName failed]" : path.c_str());
  log_.Print("%s\n", identity.versionLine);
  // Set before the window is created, since HiddenWindowProc gives messages default handling
  // unless both the signature and the window match.
  signature_ = kSignature;
  bool mapFailed = false;
  window_ = CreateObjectWindow(*this, identity.windowClass, identity.windowTitle, &mapFailed);
  if (!window_) {
    std::string text = mapFailed ? std::string("Hidden window: mapCtl[] exception")
                                 : plat::Format("CreateWindow %s failed, GetLastError=0x%lx", identity.windowClass,
                                                static_cast<unsigned long>(GetLastError()));
    MessageBox(0, text.c_str(), "", MB_OK | MB_ICONERROR);
    errors_.SetInit(tables_.Codes().Code(Cse::CreateHiddenWindowFailed));
    return;
  }
  PostMessage(window_, kMsgEnsureInit, 0, 0);
}

// The signature is marked dead first, so a message that arrives during teardown gets default
// handling. The window goes next, and the event connections and the site are released last.
CObjectFramework::~CObjectFramework() {
  BeginDestruction();
  DestroyHiddenWindow();
  log_.PrintDetailed("Instance 0x%lx of %s unloaded\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)),
                     identity_.objectName);
  events_.UnadviseAll();
  site_.Reset();
}

void CObjectFramework::BeginDestruction() {
  if (signature_ == kDeadSignature) return;
  signature_ = kDeadSignature;
  log_.PrintDetailed("Terminate() (destructor)\n");
}

void CObjectFramework::DestroyHiddenWindow() {
  if (window_) DestroyObjectWindow(window_);
  window_ = 0;
}

void CObjectFramework::ShowAbout() {
  std::string text = std::string(identity_.versionLine) + "\n" + BuildStamp();
  std::string caption = std::string("About ") + identity_.productText;
  MessageBox(0, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

std::string CObjectFramework::InstanceLogName() const {
  char name[32];
  // Process slot 4, thread slot 12, letter V and instance slot 0 give "P004T012 V[i00]". The value
  // 65535, returned when no slot is available, still fits the buffer.
  std::snprintf(name, sizeof name, "P%03dT%03d %c[i%02d]", GetProcessLogSlot(), GetThreadLogSlot(), identity_.letter,
                GetInstanceLogSlot(this));
  return name;
}

// The casts are needed because each interface of the object may have its own address. One
// reference is added for whichever pointer is handed out; on false, out is untouched and no
// reference is taken.
bool CObjectFramework::QueryFrameworkInterface(REFIID iid, void** out) {
  if (iid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
  else if (iid == IID_ISupportErrorInfo) *out = static_cast<ISupportErrorInfo*>(this);
  else if (iid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
  else if (iid == IID_IOleControl) *out = static_cast<IOleControl*>(this);
  else return false;
  static_cast<IOleControl*>(this)->AddRef();
  return true;
}

HRESULT CObjectFramework::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  com::ConnectionPoint* points[] = {&events_};
  return com::FindConnectionPointIn(points, 1, iid, out);
}

HRESULT CObjectFramework::InterfaceSupportsErrorInfo(REFIID iid) {
  return iid == *identity_.iid ? S_OK : S_FALSE;
}

HRESULT CObjectFramework::SetClientSite(IOleClientSite* site) {
  site_ = site;
  return S_OK;
}

HRESULT CObjectFramework::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = site_.Get();
  // The caller receives its own reference and has to release it.
  if (*site) (*site)->AddRef();
  return S_OK;
}

// Does its work once, on the posted message, a member call or an ambient change, whichever comes
// first. The flag is set before the work, so a nested call returns at once. The module-wide start
// is tried by the first run-mode object and not repeated by later ones; if it fails, this object's
// own start is skipped.
void CObjectFramework::EnsureInit() {
  if (initDone_) return;
  initDone_ = true;
  bool userMode = true;
  com::AmbientUserMode(site_.Get(), &userMode);
  runMode_ = userMode;
  if (runMode_ && FirstModuleRunModeInit()) {
    {
      std::lock_guard lock(ModuleLogLock());
      ModuleLogFile().PrintEnabled("\t\t    Module run mode init\n");
    }
    if (int r = ModuleRunModeInit()) {
      errors_.SetInit(r);
      return;
    }
  }
  RunStart(runMode_, runMode_ ? "Run mode init\n" : "Design mode init\n");
}

void CObjectFramework::RunStart(bool runMode, const char* line) {
  log_.PrintEnabled("%s", line);
  if (int r = runMode ? RunModeInit() : DesignModeInit()) errors_.SetInit(r);
}

HRESULT CObjectFramework::OnAmbientPropertyChange(DISPID id) {
  log_.PrintDetailed("OnAmbientPropertyChange(%d)\n", static_cast<int>(id));
  EnsureInit();
  bool userMode = true;
  // DISPID_UNKNOWN can mean that several properties changed, so the user mode is checked for it as
  // well.
  if ((id != DISPID_UNKNOWN && id != DISPID_AMBIENT_USERMODE) || !com::AmbientUserMode(site_.Get(), &userMode))
    return S_OK;
  if (userMode == runMode_) {
    log_.PrintEnabled("Warning: Spurious ambient user change notification by container\n");
    return S_OK;
  }
  log_.PrintEnabled("Terminate (container changing run/design mode)\n");
  // The old mode is ended while runMode_ still holds it; the new one starts after the switch.
  OnModeSwitch();
  runMode_ = userMode;
  RunStart(runMode_, runMode_ ? "Run mode init (container switched mode)\n" : "Design mode init (container switched mode)\n");
  return S_OK;
}

HRESULT CObjectFramework::FreezeEvents(BOOL freeze) {
  freezeCount_ += freeze ? 1 : -1;
  log_.PrintDetailed("FreezeEvents=%d\n", freezeCount_);
  return S_OK;
}

// Decides whether a member may go on; on false, *early holds the result for the caller. An init
// error comes before everything else, and a read-only put is refused in both modes. In design mode
// property reads are refused, while other kinds go on with *entered false, so that EndMember
// leaves out OnMemberLeave. Clearing the errors keeps a failure of an earlier member from being
// reported by this one.
bool CObjectFramework::BeginMember(MemberKind kind, HRESULT* early, bool* entered) {
  *entered = false;
  if (errors_.Init()) {
    *early = errors_.ReportErrorInfo();
    return false;
  }
  errors_.Clear();
  EnsureInit();
  if (kind == MemberKind::ReadOnlyPut) {
    *early = CTL_E_SETNOTSUPPORTED;
    return false;
  }
  if (!runMode_) {
    if (kind != MemberKind::PropGet) return true;
    *early = CTL_E_GETNOTSUPPORTED;
    return false;
  }
  *entered = true;
  OnMemberEnter();
  return true;
}

HRESULT CObjectFramework::EndMember(bool entered) {
  if (entered) OnMemberLeave();
  // Comes after OnMemberLeave, so an error set there is reported too.
  return errors_.ReportErrorInfoAndPopup(ErrorPopupEnabled());
}

// A body that throws has failed: the caller gets an error, never success.
// Running out of memory is the object's out-of-memory error; anything else
// is reported with the first of the object's codes that fits it.
void CObjectFramework::MemberThrew(const char* name, const std::exception& e) {
  log_.Print("@E %s::%s(): exception caught\n", identity_.className, name);
  const CseTable& codes = errors_.Codes();
  if (dynamic_cast<const std::bad_alloc*>(&e) && codes.Code(Cse::OutOfMemory) > 0) {
    errors_.Set(Cse::OutOfMemory, "The system has run out of memory.");
    return;
  }
  // The order is the preference: without a code for InvalidState, but with one for Win32, the
  // error is reported as Win32. A code of 0 or below counts as absent.
  for (Cse symbol : {Cse::InvalidState, Cse::Win32, Cse::OutOfMemory, Cse::OptType}) {
    if (codes.Code(symbol) > 0) {
      errors_.Set(symbol, "Internal error in %s: %s", name, e.what());
      return;
    }
  }
}

// Messages below WM_USER, apart from timers, get default handling, as does everything once the
// object is marked dead. A fire-event message carries its record as a pointer in lParam.
LRESULT CObjectFramework::HiddenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (signature_ != kSignature || window_ != hwnd || (message < WM_USER && message != WM_TIMER))
    return DefWindowProc(hwnd, message, wParam, lParam);
  if (message == kMsgEnsureInit) EnsureInit();
  else if (message == kMsgFireEvent) OnHiddenWndFireEventMsg(reinterpret_cast<FireEventRecord*>(lParam));
  else return OnOtherWindowMessage(message, wParam, lParam);
  return 0;
}

LRESULT CObjectFramework::OnOtherWindowMessage(UINT, WPARAM, LPARAM) { return 0; }
