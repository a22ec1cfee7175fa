// CSimTrunk: device hooks, call control and the phone's messages.
#include "simtrunk.h"

#include <cstring>

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/window.h"
#include "velim/devfactory.h"
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/ovglobal.h"
#include "velim/routerinfo.h"
#include "velim/simphone.h"
#include "simtrunkbox.h"

namespace {
// Acts as a telephone line whose far end is a phone window in another process. Requests go out as
// posted messages holding a code and a value, with text carried as a global atom. The phone's
// messages arrive in WindowProc, and OnPhoneCommand turns them into digits, caller details and
// state changes. DoOpen has to find the phone and register the message number before either
// direction works. SendToPhone is the usual way out and reconnects to a phone that was lost, while
// PostToPhone makes a single attempt.
DevClassRegistration<CSimTrunk> simTrunkRegistration;

#define SIMSTORE() ErrStore("SimTrunk", __LINE__)
}  // namespace

CSimTrunk::CSimTrunk() = default;

CSimTrunk::~CSimTrunk() {
  // DoClose has already cleared the handle through SendGoodbye, so a closed trunk does not say
  // goodbye twice.
  if (m_hPhoneWnd) SendGoodbye();
}

bool CSimTrunk::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CRouterInfo> f;
  *factory = &f;
  return true;
}

bool CSimTrunk::GetRouterInfoFactory(CRouterInfoFactory** factory) {
  return GetClassRouterInfoFactory(factory);
}

void CSimTrunk::ClearMembers() {
  m_hPhoneWnd = 0;
  m_szANI[0] = m_szDNIS[0] = m_szCallerName[0] = 0;
}

// A phone that has gone is not started again to be told goodbye.
bool CSimTrunk::SendGoodbye() {
  bool ok = PostToPhone(SPM_LINESTATE, 0);
  // The post stands before ok in the expression so that it is tried even when the first one
  // failed.
  ok = PostToPhone(SPM_APPSTATE, 0) && ok;
  if (!ok) PostFailed();
  ClearMembers();
  return ok;
}

bool CSimTrunk::DoOpen() {
  if (!FindOrStartPhone()) return false;
  // Every program that registers the same text gets the same message number, which is how trunk
  // and phone agree on one without a fixed value.
  m_uCommandMsg = RegisterWindowMessage(kSimPhoneMessage);
  if (!m_uCommandMsg) return SIMSTORE(), Win32Err(4, "CSimTrunk::Open, RegisterWindowMessage");
  // The phone lives in another process: it must reach the trunk's window.
  plat::PublishWindow(GetHiddenWindow());
  if (!IntroduceTrunk(0)) return PostFailed();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSimTrunk::IntroduceTrunk(LPARAM lineState) {
  // The window handle goes first, because the phone needs it to send anything back.
  return PostToPhone(SPM_TRUNKWND, static_cast<LPARAM>(GetHiddenWindow())) && PostToPhone(SPM_APPSTATE, 1) &&
         PostToPhone(SPM_LINESTATE, lineState);
}

bool CSimTrunk::DoClose() {
  SendGoodbye();
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool CSimTrunk::DoReset() {
  // The result is not used: the trunk goes idle even when the phone cannot be reached.
  SendPhoneSimCommand(SPM_LINESTATE, 0);
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSimTrunk::DoAbort() { return DoReset(); }

bool CSimTrunk::DoEventNotify(const CEvent&) {
  return SIMSTORE(), Err(15, "DoEventNotify is not supported");
}

bool CSimTrunk::DoListen(TECHTYPE tech, int index) {
  // Trunk and media device are a fixed pair, as their profile entries say, so no other partner is
  // accepted.
  if (tech != TECHTYPE_SimMedia || index != 0)
    return SIMSTORE(), Err(13, "listen to %s:%d is not supported", TechTypeToStr(tech), index);
  return OperationCompleteListen(true);
}

bool CSimTrunk::DoUnlisten() { return SIMSTORE(), Err(14, "Unlisten is not supported"); }

bool CSimTrunk::GetDependentServerResType(RESTYPE* res) {
  *res = RESTYPE_Media;
  return true;
}

// The assignment is also the return value, so one expression both answers yes and reports success.
bool CSimTrunk::NeedMediaForDial(bool* need) { return *need = true; }
bool CSimTrunk::NeedMediaForCPA(bool* need) { return *need = true; }
bool CSimTrunk::NeedMediaForIncomingCall(bool* need) { return *need = true; }

// A call the line places needs a phone: one that has gone is started again.
bool CSimTrunk::DoCall() {
  // With a CPA result requested, the state is left alone here and set in OnCPAResult once the
  // phone replies. Otherwise the call counts as connected at once, whether or not the phone got
  // the message.
  if (IsCPARequested()) return SendText(SPM_DIAL, GetDialNumber(), true);
  SendToPhone(SPM_LINESTATE, 1, true);
  return SetState(DEVSTATE_Connected, true, __FILE__, __LINE__);
}

bool CSimTrunk::DoTransfer(long) { return SIMSTORE(), Err(12, "Transer not supported"); }
bool CSimTrunk::DoHold() { return SIMSTORE(), Err(18, "Hold not supported"); }
bool CSimTrunk::DoRetrieve() { return SIMSTORE(), Err(19, "Retrieve not supported"); }

bool CSimTrunk::DoAccept() {
  SendPhoneSimCommand(SPM_LINESTATE, 1);
  return SetState(DEVSTATE_Connected, true, __FILE__, __LINE__);
}

bool CSimTrunk::DoReject() {
  SendPhoneSimCommand(SPM_LINESTATE, 0);
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSimTrunk::DoDisconnect() { return DoReject(); }
bool CSimTrunk::DoBlock() { return SetState(DEVSTATE_Blocked, true, __FILE__, __LINE__); }
bool CSimTrunk::DoUnBlock() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSimTrunk::DoEnableIncomingCalls() { return true; }
bool CSimTrunk::DoDisableIncomingCalls() { return true; }

bool CSimTrunk::DoIsANISupported(bool* supported) { return *supported = true; }
bool CSimTrunk::DoIsDNISSupported(bool* supported) { return *supported = true; }

bool CSimTrunk::DoIsANIAvailable(bool* ani, bool* callerName) {
  *ani = m_szANI[0] != 0;
  *callerName = m_szCallerName[0] != 0;
  return true;
}

bool CSimTrunk::DoIsDNISAvailable(bool* available) {
  *available = m_szDNIS[0] != 0;
  return true;
}

bool CSimTrunk::DoGetANI(char* buffer, int size, int* length) {
  return OvCopyString(m_szANI, buffer, size, length);
}

bool CSimTrunk::DoGetDNIS(char* buffer, int size, int* length) {
  return OvCopyString(m_szDNIS, buffer, size, length);
}

bool CSimTrunk::DoGetCallerName(char* buffer, int size, int* length) {
  return OvCopyString(m_szCallerName, buffer, size, length);
}

bool CSimTrunk::PostToPhone(int code, LPARAM value) {
  if (m_hPhoneWnd && PostMessage(m_hPhoneWnd, m_uCommandMsg, static_cast<WPARAM>(code), value))
    return true;
  // A zero handle is what lets SendToPhone reconnect. After any other error the handle is kept and
  // no reconnect is tried.
  if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE) m_hPhoneWnd = 0;
  return false;
}

bool CSimTrunk::PostFailed() { return SIMSTORE(), Win32Err(11, "SendPhoneSimCommand, PostMessage failed"); }

bool CSimTrunk::SendPhoneSimCommand(int code, LPARAM value) { return SendToPhone(code, value, false); }

bool CSimTrunk::SendToPhone(int code, LPARAM value, bool mayStart) {
  if (PostToPhone(code, value)) return true;
  // Kept because reconnecting can overwrite it, and PostFailed is to report why the first attempt
  // failed.
  const DWORD error = GetLastError();
  // A phone just reached knows nothing of the trunk, so it is first given the window and the line
  // state, 1 for a connected call and 0 otherwise. Only then is the message posted again, and only
  // once.
  if (!m_hPhoneWnd && ReachPhone(mayStart) && IntroduceTrunk(GetState() == DEVSTATE_Connected ? 1 : 0) &&
      PostToPhone(code, value))
    return true;
  SetLastError(error);
  return PostFailed();
}

bool CSimTrunk::SendPhoneSimCmdStr(int code, const char* text) { return SendText(code, text, false); }

bool CSimTrunk::SendText(int code, const char* text, bool mayStart) {
  // Room for 31 characters and the terminator, or for 30 when a leading '#' needs a backslash
  // before it. Longer text is refused rather than cut.
  char buffer[32];
  if (!text || !*text) {
    std::strcpy(buffer, " ");
  } else if (*text == '#') {
    // A leading '#' would make the atom an integer atom.
    if (std::strlen(text) + 1 > sizeof buffer - 1)
      return SIMSTORE(), Err(9, "Buffer too small for SendPhoneSimCmdStr(%s)", text);
    buffer[0] = '\\';
    std::strcpy(buffer + 1, text);
  } else {
    if (std::strlen(text) > sizeof buffer - 1)
      return SIMSTORE(), Err(9, "Buffer too small for SendPhoneSimCmdStr(%s)", text);
    std::strcpy(buffer, text);
  }
  ATOM atom = GlobalAddAtom(buffer);
  if (!atom) return SIMSTORE(), Win32Err(10, "CSimTrunk::SendPhoneSimCmdStr : GlobalAddAtom");
  // Once the message is posted, the atom is left to the phone. If posting fails nobody else knows
  // of it, so it is deleted here and does not linger in the global table.
  if (SendToPhone(code, atom, mayStart)) return true;
  GlobalDeleteAtom(atom);
  return false;
}

bool CSimTrunk::OnTechMsg(int n, WPARAM, LPARAM lParam) {
  if (n != 0) return SIMSTORE(), Err(16, "Internal error: OnTechMsg(0x%x) unexpected message", n);
  char* text = reinterpret_cast<char*>(lParam);
  bool ok = SendPhoneSimCmdStr(SPM_TEXT, text && *text ? text : "<empty>");
  // The poster made this copy with new char[] and gave it up on posting, so it is freed here
  // whether or not the phone got the text.
  delete[] text;
  return ok;
}

LRESULT CSimTrunk::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The number is 0 until DoOpen registers the message, and 0 is also WM_NULL; the first test
  // keeps that from being taken for a phone command.
  if (!m_uCommandMsg || msg != m_uCommandMsg) return DefWindowProc(hwnd, msg, wParam, lParam);
  OnPhoneCommand(wParam, lParam);
  return 0;
}

bool CSimTrunk::OnPhoneCommand(WPARAM code, LPARAM value) {
  switch (code) {
    case SPM_DIGIT: return OnDigit(static_cast<char>(value));
    case SPM_RING: return OnRing();
    case SPM_DISCONNECT: return OnRemoteHangUp();
    case SPM_CPARESULT: return OnCPAResult(value);
    case SPM_ANI: return ReadAtom(value, m_szANI, kSimAniSize, 5, "ANI");
    case SPM_DNIS: return ReadAtom(value, m_szDNIS, kSimAniSize, 6, "DNIS");
    case SPM_CALLERNAME:
      return ReadAtom(value, m_szCallerName, kSimCallerNameSize, 7, "CallerName");
    case 0: case 1: case 2: case SPM_PHONEWND: case SPM_CPAREASON: return true;
    default:
      SIMSTORE();
      Warn(17, "Unknown Simulated Phone Object message wParam=0x%x lParam=0x%lx",
           static_cast<unsigned>(code), static_cast<unsigned long>(value));
      return false;
  }
}

bool CSimTrunk::OnDigit(char digit) {
  // Going through unsigned char keeps a character above 127 from turning into a negative number.
  return PostDigitToListener(TECHTYPE_SimMedia, static_cast<unsigned char>(digit));
}

bool CSimTrunk::OnRing() {
  DEVSTATE state = GetState();
  // Further rings while the call is already ringing are accepted and change nothing.
  if (state == DEVSTATE_InboundRinging) return true;
  if (state == DEVSTATE_Idle && IsIncomingCallEnabled())
    return SetState(DEVSTATE_InboundRinging, true, __FILE__, __LINE__);
  if (state == DEVSTATE_Idle) return SimPhoneBox("Cannot Ring, incoming calls are disabled");
  return SimPhoneBox("Cannot Ring, SimTrunk state is %s", DevStateToStr(state));
}

bool CSimTrunk::OnRemoteHangUp() {
  DEVSTATE state = GetState();
  if (state == DEVSTATE_Connected)
    return SetState(DEVSTATE_RemoteDisconnected, true, __FILE__, __LINE__);
  return SimPhoneBox("Cannot Hangup, SimTrunk state is %s", DevStateToStr(state));
}

bool CSimTrunk::OnCPAResult(LPARAM value) {
  // These starting values mean a plain connect, and they also stand for any value not tested
  // below. A connected ring adds ringing; an inbound ring is ringing without a connection and
  // leaves the trunk with an incoming call.
  bool connected = true, ringing = false;
  DEVSTATE state = DEVSTATE_Connected;
  if (value == kSimCpaNoConnect) {
    connected = false;
    state = DEVSTATE_NoConnect;
  } else if (value == kSimCpaConnectedRing) {
    ringing = true;
  } else if (value == kSimCpaInboundRing) {
    connected = false;
    ringing = true;
    state = DEVSTATE_InboundRinging;
  }
  // Stored before the state changes, so that the result is there when the new state is seen.
  SetCPAResult(connected, ringing);
  SendPhoneSimCommand(SPM_LINESTATE, connected ? 1 : 0);
  return SetState(state, true, __FILE__, __LINE__);
}

bool CSimTrunk::ReadAtom(LPARAM atom, char* field, int size, int code, const char* what) {
  // Cleared first, so that atom 0 or a failed lookup leaves an empty field, which the availability
  // queries report as not available.
  field[0] = 0;
  if (atom == 0) return true;
  ATOM a = static_cast<ATOM>(atom);
  if (!GlobalGetAtomName(a, field, size)) {
    field[0] = 0;
    return SIMSTORE(), Win32Err(code, "GlobalGetAtomName(%d) failed getting %s", static_cast<int>(a),
                                what);
  }
  // The phone handed the atom over with the message, so the trunk removes it once the text is
  // copied.
  GlobalDeleteAtom(a);
  return true;
}
