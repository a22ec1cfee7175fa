// CDev, identity and life cycle: construction and the hooks' base behaviour,
// opening with its automatic steps, reports, and the device's profile values
// and parameters.
#include <cstdarg>
#include <cstdio>
#include <new>

#include "velim/dev.h"
#include "dev_internal.h"
#include "dev_registry.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/window.h"
#include "velim/devlink.h"
#include "velim/devmonitor.h"
#include "velim/multicast.h"
#include "velim/profile.h"
#include "velim/routerinfo.h"

// CDev: construction, identity and the base behaviour of the hooks.
CDev::CDev() { RegisterLiveDev(this); }

// A device deleted before it reached DEVSTATE_Closed (the manager's
// shutdown) takes its window along, so that no message reaches freed memory.
// Nothing is reported here: the class's own operations are gone already.
CDev::~CDev() {
  ForgetLiveDev(this);
  if (m_hWnd) {
    if (IsOwnerThread()) DropQueuedRecords();
    // DestroyWindow still sends WM_DESTROY and WM_NCDESTROY to the window procedure. Clearing the
    // user data first means that these find no device pointer there.
    SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hWnd);
    m_hWnd = 0;
  }
  delete m_pRouterInfo;
  m_pRouterInfo = nullptr;
  delete m_pAutoOpenMonitor;
  m_pAutoOpenMonitor = nullptr;
  m_bOpen = false;
  // A broadcast must never reach a deleted subscriber.
  CMulticastMgr::Unsubscribe(this);
}

bool CDev::GetTechIndex(int* index) const {
  *index = m_iTechIndex;
  return true;
}

bool CDev::GetRes(RESTYPE* res) {
  *res = GetResType();
  return true;
}

bool CDev::GetTech(TECHTYPE* tech) {
  *tech = GetTechType();
  return true;
}

bool CDev::GetState(DEVSTATE* state) {
  // StartAutoOpen sets m_bOpen before its steps run, so the state can already be queried while
  // they are in progress. On refusal the output is left unwritten.
  if (!m_bOpen) return DEVSTORE(), Err(24, "Internal error: The device is not open");
  *state = m_eState;
  return true;
}

bool CDev::GetSubState(DEVSUBSTATE* subState) {
  if (!m_bOpen) return DEVSTORE(), Err(25, "Internal error: The device is not open");
  *subState = m_eSubState;
  return true;
}

bool CDev::SetSubState(DEVSUBSTATE subState) {
  m_eSubState = subState;
  return true;
}

bool CDev::IsOwnerThread() const { return m_dwOwnerThread == GetCurrentThreadId(); }

bool CDev::GetSrlHandleForDevConnect(long*) {
  return DEVSTORE(), Err(115, "GetSrlHandleForDevConnect not implemented for this device");
}

// The base device adds no media work: these four simply forward to the plain operations.
bool CDev::ResetWithMedia() { return DoReset(); }
bool CDev::OpenDev() { return DoOpen(); }
bool CDev::CloseDev() { return DoClose(); }
bool CDev::AbortWithMedia() { return DoAbort(); }
bool CDev::OnStateTransition(DEVSTATE, DEVSTATE) { return true; }
bool CDev::OnCommandStart(COMMAND) { return true; }

// Unlike the hooks above, this and DoUnavailable have no harmless default, so reaching the base
// version is reported as an error.
bool CDev::DoAvailable() { return DEVSTORE(), Err(113, "DoAvailable() called but not defined."); }

bool CDev::DoUnavailable() {
  return DEVSTORE(), Err(114, "DoUnavailable() called but not defined.");
}

// Returning true makes a message or timer that a derived class does not handle count as success.
bool CDev::OnResMsg(int, WPARAM, LPARAM) { return true; }
bool CDev::OnResTimer(int) { return true; }
bool CDev::OnTechMsg(int, WPARAM, LPARAM) { return true; }
bool CDev::OnTechTimer(int) { return true; }

LRESULT CDev::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool CDev::Notify(NOTIFYTYPE type) {
  // Without a monitor a notification succeeds silently.
  if (!m_pMonitor) return true;
  // The flag lets code called from the monitor find out through IsInNotify that it runs inside a
  // notification. The device must outlive OnNotify, because the flag is written again afterwards.
  m_bInNotify = true;
  bool result = m_pMonitor->OnNotify(type, true);
  m_bInNotify = false;
  return result;
}

bool CDev::IsInNotify(bool* inNotify) {
  *inNotify = m_bInNotify;
  return true;
}

// Hands back the previous monitor so that the caller can restore it. The device does not take
// ownership of the new one, so it must stay valid while it is set.
bool CDev::SwapMonitor(CDevMonitor* monitor, CDevMonitor** old) {
  *old = m_pMonitor;
  m_pMonitor = monitor;
  return true;
}

bool CDev::GetMonitor(CDevMonitor** monitor) {
  *monitor = m_pMonitor;
  return true;
}

bool CDev::SetAbortFunction(DevAbortFn fn) {
  // Null is refused here; ClearAbortFunction is the way to remove the function.
  if (!fn) return DEVSTORE(), Err(97, "Internal error. pfnAbortFunction is null.");
  pfnAbortFunction = fn;
  return true;
}

bool CDev::ClearAbortFunction() {
  pfnAbortFunction = nullptr;
  return true;
}

// The open path and the automatic-open steps that run before the client
// learns that the device is open.
namespace {
constexpr int kMulticastTextSize = 256;
constexpr int kAutoOpenStrSize = 1024;
}  // namespace

bool CDev::Open(int techIndex, CDevMonitor* monitor) {
  // Set before anything can fail, because the reporters put this index in front of their text and
  // the profile readers use it to find the device's entry.
  m_iTechIndex = techIndex;
  const DevLink& link = GetDevLink();
  if (!link.TechToRes) return DevLinkMissing("CDevMgr::TechToRes");
  RESTYPE res = RESTYPE_Undefined;
  if (!link.TechToRes(GetTechType(), techIndex, &res, &m_iResIndex)) return false;
  if (res != GetResType())
    return DEVSTORE(), Err(2, "Internal error: ResType=%s != GetRes()=%s (TechIndex=%d)",
                           ResName(res), ResName(GetResType()), techIndex);
  // Recorded before the hidden window is created, since Windows delivers a window's messages to
  // the thread that created it. StartAutoOpen later compares against this thread.
  m_dwOwnerThread = GetCurrentThreadId();
  if (!CheckCommandEntry(COMMAND_Open, nullptr, true) || !OnCommandStart(COMMAND_Open))
    return false;
  // From here on the command is marked as running, and both the success and the failure path leave
  // through OnCommandExit.
  m_bInCommand = true;
  m_bStateChangePosted = false;
  m_eCommand = COMMAND_Open;
  bool ok = CreateHiddenWindow();
  if (ok) {
    // Set before OpenDev, so that reports made while the technology opens already carry the
    // client's monitor.
    m_pMonitor = monitor;
    ok = OpenDev();
    if (!ok) {
      DEVSTORE();
      Warn(94, "Make sure hardware and drivers are installed and running, profcli has been run "
               "correctly, and/or the Simulated Phone is started.");
    }
  }
  if (ok) ok = SubscribeMulticastGroups();
  if (ok) return OnCommandExit(true);
  DestroyHiddenWindow();
  // A change the technology posted during the open went with the window.
  m_bStateChangePosted = false;
  // Done before OnCommandExit, so a failed open leaves the device without valid indexes. The
  // result of that call is ignored because Open reports failure in either case.
  m_iTechIndex = -1;
  m_iResIndex = -1;
  OnCommandExit(false);
  return false;
}

// Reads the group count and then a name and an interest for each entry. A count of 0 succeeds
// without subscribing; an unreadable entry or a refused subscription makes Open fail. Each text
// may hold 255 characters plus the terminator.
bool CDev::SubscribeMulticastGroups() {
  int count = 0;
  if (!GetDevInt(REGID_MulticastGroupCount, &count)) return false;
  for (int n = 0; n < count; ++n) {
    char name[kMulticastTextSize], interest[kMulticastTextSize];
    int needed = 0;
    if (!GetDevSubStr(REGID_MulticastGroups, n, REGID_MulticastGroupName, name, sizeof name,
                      &needed) ||
        !GetDevSubStr(REGID_MulticastGroups, n, REGID_MulticastGroupInterest, interest,
                      sizeof interest, &needed))
      return false;
    const DevLink& link = GetDevLink();
    if (!link.SubscribeMulticast) return DevLinkMissing("the multicast manager");
    if (!link.SubscribeMulticast(*this, name, interest)) return false;
  }
  return true;
}

// Holds back the transition to an open state until the automatic steps from the profile have run.
// It saves the requested state, puts an internal monitor in place of the client's and posts the
// first step; AutoOpenStep then works through the list and FinishAutoOpen delivers the saved
// request. Closing, failed requests and calls from other threads go straight to SetOwnerState.
bool CDev::StartAutoOpen(DEVSTATE state, bool success, const char* file, int line) {
  // The steps run on the owner thread only; SetOwnerState refuses the others.
  if (state == DEVSTATE_Closed || !success || !IsOwnerThread())
    return SetOwnerState(state, success, file, line);
  if (m_bAutoOpen) return true;  // the steps already run for an earlier request
  int count = 0;
  // Without a readable count it is unknown whether steps are due, so the request becomes a failed
  // transition to Closed.
  if (!GetDevInt(REGID_AutoOpenParamCount, &count))
    return SetOwnerState(DEVSTATE_Closed, false, file, line);
  m_iAutoOpenCount = count;
  // Set before the steps because they use the device as an open one; GetState, for example,
  // refuses while this is false.
  m_bOpen = true;
  if (count <= 0) return SetOwnerState(state, success, file, line);
  if (!m_pAutoOpenMonitor) {
    m_pAutoOpenMonitor = new (std::nothrow) CDevMonitor();
    if (!m_pAutoOpenMonitor)
      return DEVSTORE(), Err(3, "Not enough memory to allocate CDevMonitor");
    m_pAutoOpenMonitor->SetDev(*this);
  }
  m_iAutoOpenStep = 0;
  m_bAutoOpen = true;
  // Notifications during the steps go to the internal monitor, so the client does not see the
  // completions of operations it never started.
  m_pSavedMonitor = m_pMonitor;
  m_eOpenState = state;
  // Only the pointer is kept, so the string must stay valid until FinishAutoOpen uses it, as a
  // __FILE__ literal does.
  m_pszOpenFile = file;
  m_iOpenLine = line;
  m_pMonitor = m_pAutoOpenMonitor;
  // The first step is posted rather than run here, so this call returns before it starts. If
  // posting fails, nothing would drive the steps, so the open is ended as failed.
  if (!PostToHiddenWindow(kMsgAutoOpenStep, 0, 1)) return FinishAutoOpen(false);
  return true;
}

bool CDev::AutoOpenStep(bool result) {
  // A step message that arrives after the sequence has ended is ignored.
  if (!m_bAutoOpen) return true;
  // With a count of 2, the first two calls run entries 0 and 1. The third finds the step at 2 and
  // finishes with success. A false result from the previous step ends the sequence early.
  if (!result || m_iAutoOpenStep >= m_iAutoOpenCount) return FinishAutoOpen(result);
  int n = m_iAutoOpenStep++;
  // Cleared before the step runs, so that afterwards it tells whether this very step has posted
  // its successor. If so, a false return is not acted on here, because the posted message carries
  // the sequence on; finishing here as well would end it twice.
  m_bAutoOpenStepPosted = false;
  if (RunAutoOpenStep(n) || m_bAutoOpenStepPosted) return true;
  // Failed before its operation could complete: nothing will post the next step.
  return FinishAutoOpen(false);
}

bool CDev::RunAutoOpenStep(int n) {
  int type = 0, id = 0;
  if (!GetDevSubInt(REGID_AutoOpenParams, n, REGID_AutoOpenParamDataType, &type) ||
      !GetDevSubInt(REGID_AutoOpenParams, n, REGID_AutoOpenParamRegId, &id))
    return false;
  REGID regid = static_cast<REGID>(id);
  // Required by the setters but not evaluated: the sequence moves on by the next AutoOpenStep
  // call, not by this flag.
  bool pending = false;
  switch (type) {
    case REGTYPE_Int: {
      // The value is read first, and the && keeps the setter from running on one that could not be
      // read.
      int value = 0;
      return GetDevSubInt(REGID_AutoOpenParams, n, REGID_AutoOpenParamIntValue, &value) &&
             SetInt(regid, value, &pending);
    }
    case REGTYPE_Bool: {
      bool value = false;
      return GetDevSubBool(REGID_AutoOpenParams, n, REGID_AutoOpenParamBoolValue, &value) &&
             SetBool(regid, value, &pending);
    }
    case REGTYPE_Str: {
      // A profile value that needs more than 1024 bytes with its terminator is refused by
      // GetDevSubStr, which fails the step and with it the open.
      char value[kAutoOpenStrSize];
      int needed = 0;
      return GetDevSubStr(REGID_AutoOpenParams, n, REGID_AutoOpenParamStrValue, value,
                          sizeof value, &needed) &&
             SetStr(regid, value, &pending);
    }
    default:
      return DEVSTORE(), Err(5, "Internal error: invalid auto-open data type %d", type);
  }
}

bool CDev::FinishAutoOpen(bool result) {
  // The client's monitor is put back before SetOwnerState, so that the client learns the final
  // state. File and line are those of the original request, not of this function.
  m_pMonitor = m_pSavedMonitor;
  m_pSavedMonitor = nullptr;
  m_bAutoOpen = false;
  if (!result) return SetOwnerState(DEVSTATE_Closed, false, m_pszOpenFile, m_iOpenLine);
  m_bOpen = true;
  return SetOwnerState(m_eOpenState, true, m_pszOpenFile, m_iOpenLine);
}

// The device's reporters: the technology name and index in front of the
// text, the device's monitor recorded for the report.
namespace {
// "<Tech><index> " followed by the formatted text, cut to the report size.
void DevText(char (&buf)[kErrTextSize], TECHTYPE tech, int index, const char* fmt, va_list ap) {
  int n = std::snprintf(buf, sizeof buf, "%s%d ", TechName(tech), index);
  // For a technology named "Abc" and index 2 the prefix is "Abc2 ", n is 5 and the text starts at
  // buf + 5. If the prefix alone fills the buffer, the text is left out, which also keeps the size
  // passed below positive.
  if (n < 0 || n >= static_cast<int>(sizeof buf)) return;
  std::vsnprintf(buf + n, sizeof buf - n, fmt, ap);
}
}  // namespace

bool CDev::Err(int code, const char* fmt, ...) {
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  DevText(buf, GetTechType(), m_iTechIndex, fmt, ap);
  va_end(ap);
  ErrStore(m_pMonitor);
  // The finished text is passed as an argument and not as the format, so a percent sign in a
  // device name or profile value is not interpreted again.
  return Err_(code, "%s", buf);
}

void CDev::Warn(int code, const char* fmt, ...) {
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  DevText(buf, GetTechType(), m_iTechIndex, fmt, ap);
  va_end(ap);
  ErrStore(m_pMonitor);
  Warn_(code, "%s", buf);
}

bool CDev::ApiErr(int code) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d ", TechName(GetTechType()), m_iTechIndex);
  ErrStore(m_pMonitor);
  return ApiErr_(code, buf);
}

bool CDev::Win32Err(int code, const char* fmt, ...) {
  // Read before anything else, because formatting and ErrStore may change the thread's last error.
  // It is put back just before Win32Err_ is called.
  DWORD err = GetLastError();
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  DevText(buf, GetTechType(), m_iTechIndex, fmt, ap);
  va_end(ap);
  ErrStore(m_pMonitor);
  SetLastError(err);
  return Win32Err_(code, "%s", buf);
}

bool CDev::StlErr(int code, const char* fmt, ...) {
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  DevText(buf, GetTechType(), m_iTechIndex, fmt, ap);
  va_end(ap);
  ErrStore(m_pMonitor);
  return StlErr_(code, "%s", buf);
}

// Device-level profile readers: the device's entry, an element of one of its
// lists, its technology's entry and an element of a technology list.
namespace {
// Refuses a value that does not fit a non-zero buffer, terminator included.
bool FitsOrReport(CDev& dev, int code, REGID id, int size, int needed) {
  // A size of 0 is a pure length query and always passes. Otherwise a value needing 256 bytes fits
  // a 256-byte buffer, and one needing 257 is reported.
  if (size == 0 || needed <= size) return true;
  DEVSTORE();
  return dev.Err(code, "The value for %s in the Velim Profile is too large. Less than %d bytes "
                       "are expected.", StripPrefix(RegIdToStr(id)), size);
}

bool CdDevSub(CTechProfile& p, TECHTYPE tech, int index, REGID list, int n) {
  // Each step descends from where the previous one ended: device entry, list, numbered element.
  // The && stops at the first level that does not exist, so no value is read from the wrong place.
  return p.CdDev(tech, index) && p.CdDown(list) && p.CdDown(ProfileNumber(n));
}

bool CdTechSub(CTechProfile& p, TECHTYPE tech, REGID list, int n) {
  return p.CdTech(tech) && p.CdDown(list) && p.CdDown(ProfileNumber(n));
}
}  // namespace

bool CDev::GetDevInt(REGID id, int* value) {
  // A fresh profile object per call means that no position is carried over from an earlier reader.
  CTechProfile p;
  return p.GetDevInt(GetTechType(), m_iTechIndex, id, value);
}

bool CDev::GetDevBool(REGID id, bool* value) {
  CTechProfile p;
  return p.GetDevBool(GetTechType(), m_iTechIndex, id, value);
}

bool CDev::GetDevStr(REGID id, char* buffer, int size, int* needed) {
  CTechProfile p;
  // The fit check runs only after a successful read, since *needed has no dependable value before
  // that.
  return p.GetDevStr(GetTechType(), m_iTechIndex, id, buffer, size, needed) &&
         FitsOrReport(*this, 90, id, size, *needed);
}

bool CDev::GetDevSubInt(REGID list, int n, REGID id, int* value) {
  CTechProfile p;
  return CdDevSub(p, GetTechType(), m_iTechIndex, list, n) && p.GetInt(id, value);
}

bool CDev::GetDevSubBool(REGID list, int n, REGID id, bool* value) {
  CTechProfile p;
  return CdDevSub(p, GetTechType(), m_iTechIndex, list, n) && p.GetBool(id, value);
}

bool CDev::GetDevSubStr(REGID list, int n, REGID id, char* buffer, int size, int* needed) {
  CTechProfile p;
  return CdDevSub(p, GetTechType(), m_iTechIndex, list, n) &&
         p.GetStr(id, buffer, size, needed) && FitsOrReport(*this, 91, id, size, *needed);
}

bool CDev::GetTechInt(REGID id, int* value) {
  CTechProfile p;
  return p.GetTechInt(GetTechType(), id, value);
}

bool CDev::GetTechBool(REGID id, bool* value) {
  CTechProfile p;
  return p.GetTechBool(GetTechType(), id, value);
}

bool CDev::GetTechStr(REGID id, char* buffer, int size, int* needed) {
  CTechProfile p;
  return p.GetTechStr(GetTechType(), id, buffer, size, needed) &&
         FitsOrReport(*this, 92, id, size, *needed);
}

bool CDev::GetTechSubInt(REGID list, int n, REGID id, int* value) {
  CTechProfile p;
  return CdTechSub(p, GetTechType(), list, n) && p.GetInt(id, value);
}

bool CDev::GetTechSubBool(REGID list, int n, REGID id, bool* value) {
  CTechProfile p;
  return CdTechSub(p, GetTechType(), list, n) && p.GetBool(id, value);
}

bool CDev::GetTechSubStr(REGID list, int n, REGID id, char* buffer, int size, int* needed) {
  CTechProfile p;
  return CdTechSub(p, GetTechType(), list, n) && p.GetStr(id, buffer, size, needed) &&
         FitsOrReport(*this, 93, id, size, *needed);
}

bool CDev::ProfileHasDevId(REGID id, bool* exists) {
  CTechProfile p;
  return p.DevIdExists(GetTechType(), m_iTechIndex, id, exists);
}

// Parameters by REGID: values of the device's own profile entry are answered
// from the profile, everything else is an operation of the technology.
bool CDev::SetInt(REGID id, const int* indexes, int count, int value, bool* pending) {
  *pending = false;
  // Once entry is granted, the result of DoSetInt goes through OnOperationExit whether it is true
  // or false, so each entry gets its exit. A refused entry returns with pending still false. The
  // other setters and getters follow the same pattern.
  return OnOperationEntry() && OnOperationExit(DoSetInt(id, indexes, count, value), pending);
}

bool CDev::SetBool(REGID id, const int* indexes, int count, bool value, bool* pending) {
  *pending = false;
  return OnOperationEntry() && OnOperationExit(DoSetBool(id, indexes, count, value), pending);
}

bool CDev::SetStr(REGID id, const int* indexes, int count, const char* value, bool* pending) {
  *pending = false;
  return OnOperationEntry() && OnOperationExit(DoSetStr(id, indexes, count, value), pending);
}

bool CDev::SetBin(REGID id, const int* indexes, int count, const void* data, int length,
                  bool* pending) {
  *pending = false;
  return OnOperationEntry() &&
         OnOperationExit(DoSetBin(id, indexes, count, data, length), pending);
}

bool CDev::GetInt(REGID id, const int* indexes, int count, int* value, bool* pending) {
  *pending = false;
  bool exists = false;
  // Only a request without indexes can be answered from the device's profile entry; with indexes
  // it goes to the technology.
  if (count == 0) {
    // Failing to look the id up ends the call, whereas a successful lookup that finds nothing
    // falls through to the technology.
    if (!ProfileHasDevId(id, &exists)) return false;
    // This answer bypasses OnOperationEntry, so it needs no operation slot and is complete on
    // return, with pending false.
    if (exists) return GetDevInt(id, value);
  }
  return OnOperationEntry() && OnOperationExit(DoGetInt(id, indexes, count, value), pending);
}

bool CDev::GetBool(REGID id, const int* indexes, int count, bool* value, bool* pending) {
  *pending = false;
  bool exists = false;
  if (!ProfileHasDevId(id, &exists)) return false;
  if (exists) return GetDevBool(id, value);
  return OnOperationEntry() && OnOperationExit(DoGetBool(id, indexes, count, value), pending);
}

bool CDev::GetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length,
                  bool* pending) {
  *pending = false;
  bool exists = false;
  if (count == 0) {
    if (!ProfileHasDevId(id, &exists)) return false;
    // Here size 0 asks for the length alone, and a value too large for the buffer is reported as
    // an error.
    if (exists) return GetDevStr(id, buffer, size, length);
  }
  return OnOperationEntry() &&
         OnOperationExit(DoGetStr(id, indexes, count, buffer, size, length), pending);
}

bool CDev::GetBin(REGID id, const int* indexes, int count, void* buffer, int size, int* length,
                  bool* pending) {
  *pending = false;
  // Binary values are not looked up in the profile, so each request is an operation of the
  // technology.
  return OnOperationEntry() &&
         OnOperationExit(DoGetBin(id, indexes, count, buffer, size, length), pending);
}

bool CDev::SetInt(REGID id, int value, bool* pending) {
  return SetInt(id, nullptr, 0, value, pending);
}
bool CDev::SetBool(REGID id, bool value, bool* pending) {
  return SetBool(id, nullptr, 0, value, pending);
}
bool CDev::SetStr(REGID id, const char* value, bool* pending) {
  return SetStr(id, nullptr, 0, value, pending);
}
bool CDev::SetBin(REGID id, const void* data, int length, bool* pending) {
  return SetBin(id, nullptr, 0, data, length, pending);
}
bool CDev::GetInt(REGID id, int* value, bool* pending) {
  // Passing a count of 0 is what opens the profile path in the full version.
  return GetInt(id, nullptr, 0, value, pending);
}
bool CDev::GetBool(REGID id, bool* value, bool* pending) {
  return GetBool(id, nullptr, 0, value, pending);
}
bool CDev::GetStr(REGID id, char* buffer, int size, int* length, bool* pending) {
  return GetStr(id, nullptr, 0, buffer, size, length, pending);
}
bool CDev::GetBin(REGID id, void* buffer, int size, int* length, bool* pending) {
  return GetBin(id, nullptr, 0, buffer, size, length, pending);
}

// These defaults answer for a technology that does not implement the operation. They run between
// entry and exit, so their false result still reaches OnOperationExit. Codes 16 to 23 differ per
// operation and tell which kind of access was refused.
bool CDev::DoGetInt(REGID id, const int*, int, int*) {
  return DEVSTORE(), Err(16, "RegId not support %s (getint)", RegIdToStr(id));
}
bool CDev::DoSetInt(REGID id, const int*, int, int) {
  return DEVSTORE(), Err(17, "RegId not support %s (setint)", RegIdToStr(id));
}
bool CDev::DoSetBool(REGID id, const int*, int, bool) {
  return DEVSTORE(), Err(18, "RegId not support %s (setbool)", RegIdToStr(id));
}
bool CDev::DoSetStr(REGID id, const int*, int, const char*) {
  return DEVSTORE(), Err(19, "RegId not support %s (setstr)", RegIdToStr(id));
}
bool CDev::DoSetBin(REGID id, const int*, int, const void*, int) {
  return DEVSTORE(), Err(20, "RegId not support %s (setbin)", RegIdToStr(id));
}
bool CDev::DoGetBool(REGID id, const int*, int, bool*) {
  return DEVSTORE(), Err(21, "RegId not support %s (getbool)", RegIdToStr(id));
}
bool CDev::DoGetStr(REGID id, const int*, int, char*, int, int*) {
  return DEVSTORE(), Err(22, "RegId not support %s (getstr)", RegIdToStr(id));
}
bool CDev::DoGetBin(REGID id, const int*, int, void*, int, int*) {
  return DEVSTORE(), Err(23, "RegId not support %s (getbin)", RegIdToStr(id));
}
