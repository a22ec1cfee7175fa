// CR4MsTrunk: open and close, calls, disconnects, listening and the worker
// threads of the blocking MSI calls.
#include "r4mstrunk.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

#include "msinternal.h"
#include "srlevent.h"
#include "vendor/msi.h"
#include "velim/busutil.h"
#include "velim/confdev.h"
#include "velim/profile.h"
#include "velim/routerinfo.h"
#include "velim/tone.h"
#include "velim/tonemgr.h"

namespace {

constexpr int kMsEventTypes[] = {kMsEvSignal, kMsEvRing, kMsEvNoRing};
constexpr const char* kDialToneName = "R4MsTrunkDialTone";
// Any of these keys ends the dial tone that DoAccept plays.
constexpr const char* kDialToneTerm = "0123456789#*";

// The dial tone of every station of the process, opened on first need; a
// tone that failed to open is not tried again.
CTone* DialTone() {
  static bool tried = false;
  static CTone* tone = nullptr;
  if (!tried) {
    tried = true;
    if (!CToneMgr::Open(kDialToneName, &tone)) tone = nullptr;
  }
  return tone;
}

// Loop battery: the station parameter's values.
constexpr int32_t kBatteryOff = 0, kBatteryOn = 1;

}  // namespace

bool CR4MsTrunk::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

// DoAccept plays its dial tone through the media functions, and DoReset stops it there.
bool CR4MsTrunk::GetDependentServerResType(RESTYPE* res) {
  *res = RESTYPE_Media;
  return true;
}

CR4MsTrunk::~CR4MsTrunk() { CloseStation(); }

// The user pointer is the trunk that DoOpen passed to Attach, so the cast back must match that
// type exactly.
void CR4MsTrunk::OnSrlEvent(void* user, const CSrlEvent& event) {
  CDev::StaticOnTechEvent(static_cast<CR4MsTrunk*>(user), event);
}

// Callers pass their own __LINE__, so a state change is traced to the place that asked for it.
bool CR4MsTrunk::To(DEVSTATE state, int line, bool ok) { return SetState(state, ok, "R4MsTrunk", line); }
bool CR4MsTrunk::Idle(int line) { return To(DEVSTATE_Idle, line); }

// The handle is read before Detach and closed after it, so no event is delivered for a station
// that is already closed. Without a handle there is nothing to do.
void CR4MsTrunk::CloseStation() {
  const int handle = m_srl.GetSrlHandle();
  if (handle < 0) return;
  m_srl.Detach();
  ms_close(handle);
}

// On DM3 boards a failure to set the parameter is ignored, here and in the battery-off thread.
bool CR4MsTrunk::BatteryOn() {
  int32_t on = kBatteryOn;
  if (ms_setstparm(Handle(), kMsBatteryParm, &on) != 0 && !m_dm3) return MSTERR(), ApiErr(15);
  return true;
}

// The library call blocks, so it runs on a detached thread. That thread gets copies of the handle,
// window and flag and never touches the trunk, which may be gone before the call returns. True
// means only that the thread started.
bool CR4MsTrunk::StartBatteryOff() {
  const int handle = Handle();
  const HWND window = GetHiddenWindow();
  const bool dm3 = m_dm3;
  try {
    std::thread([handle, window, dm3] {
      int32_t off = kBatteryOff;
      const bool ok = ms_setstparm(handle, kMsBatteryParm, &off) == 0;
      // Posted on failure as well, with 0 in place of 1, so the device thread hears of the end
      // either way.
      PostMessage(window, TechMsgNumber(kMsgBatteryOff), ok ? 1 : 0, 0);
      if (!ok && !dm3) MSTERR(), ApiErr_(27, "");
    }).detach();
  } catch (const std::exception&) {
    return MSTERR(), Win32Err(25, "Could not start Battery Off thread.");
  }
  return true;
}

bool CR4MsTrunk::StartIndicatorThread(bool on) {
  const int handle = Handle();
  const HWND window = GetHiddenWindow();
  try {
    std::thread([handle, window, on] {
      const bool ok = ms_SetMsgWaitInd(handle, on ? 1 : 0, nullptr, nullptr) == 0;
      // Reported before the message is posted, so the error is already on record when the device
      // thread handles the end of the operation.
      if (!ok) MSTGSERR(), ApiErr_(10, "");
      PostMessage(window, TechMsgNumber(kMsgIndicatorDone), ok ? 1 : 0, 0);
    }).detach();
  } catch (const std::exception&) {
    return MSTGSERR(), Win32Err(20, "Could not start thread.");
  }
  // The operation stays open here; its end is announced by kMsgIndicatorDone.
  return SetAsyncCompletion();
}

bool CR4MsTrunk::DoOpen() {
  int needed = 0;
  // The first call passes no buffer and only asks for the length, so a name that is too long is
  // refused before it is read.
  if (!GetDevStr(REGID_DialogicDevName, nullptr, 0, &needed)) return false;
  if (needed > kNameSize)
    return MSTERR(), Err(1, "DevName in Profile is %d bytes long, must be less than %d bytes", needed, kNameSize);
  if (!GetDevStr(REGID_DialogicDevName, m_name, kNameSize, &needed)) return false;
  // This setting and the next are optional: without them the board is not taken as DM3 and the
  // wait is 3000.
  if (!GetDevBool(REGID_IsDM3, &m_dm3)) m_dm3 = false;
  if (!GetDevInt(REGID_R4MsTrunkMaxLoopOffWait, &m_maxLoopOffWait)) m_maxLoopOffWait = 3000;
  const int handle = ms_open(m_name, 0);
  if (handle < 0) return MSTERR(), ApiErr(2);
  // Each failure after ms_open must end through this, or the station would stay open. It closes
  // the local handle because m_srl may not have been attached yet.
  auto fail = [&] {
    m_srl.Detach();
    ms_close(handle);
    return false;
  };
  if (ms_setevtmsk(handle, kMsSignalGroup, kMsSignalMask, 0) != 0) return MSTERR(), ApiErr(3), fail();
  if (!m_srl.Attach(&CR4MsTrunk::OnSrlEvent, this, handle, kMsEventTypes, static_cast<int>(std::size(kMsEventTypes))))
    return fail();
  if (!R4ScBusFloatingSlotRefresh(TECHTYPE_R4MsTrunk, GetTechIndex(), handle, ms_getxmitslot)) return fail();
  // The station starts without loop battery. DoOpen sets no state itself, and the thread's message
  // arrives later.
  if (!StartBatteryOff()) return fail();
  return true;
}

bool CR4MsTrunk::DoClose() {
  CloseStation();
  return To(DEVSTATE_Closed, __LINE__);
}

bool CR4MsTrunk::DoAbort() {
  // If the ring cannot be stopped the trunk does not go Idle.
  if (m_outboundByRing && ms_stopfn(Handle(), kMsStopRing) != 0) return MSTERR(), ApiErr(7);
  return Idle(__LINE__);
}

bool CR4MsTrunk::DoReset() {
  if (GetState() == DEVSTATE_Accepting && m_acceptByDialTone) MediaAbort();
  // The result is ignored, as there may be no ring to stop.
  ms_stopfn(Handle(), kMsStopRing);
  // The tone thread is still using the handle, so the reset goes no further now. That thread posts
  // kMsgZipDone when the tone ends.
  if (m_zipRunning) return true;
  return DoDisconnect();
}

// Without battery-off the trunk is Idle at once. Otherwise true only means that the disconnect has
// begun, and OnDisconnectDone finishes it. The timer is armed first, so the wait includes the time
// the battery call takes.
bool CR4MsTrunk::DoDisconnect() {
  if (!m_disconnectByBatteryOff) return Idle(__LINE__);
  if (!SetTechTimer(kTimerDisconnect, static_cast<UINT>(m_disconnectMs))) return false;
  return StartBatteryOff();
}

bool CR4MsTrunk::OnDisconnectDone() {
  // Both timers are stopped so that neither fires into the next call.
  KillTechTimer(kTimerDisconnect);
  KillTechTimer(kTimerLoopOff);
  const DEVSTATE state = GetState();
  // A station that may place calls needs its loop battery back before the trunk is Idle; after a
  // reset it is not restored here.
  if (state == DEVSTATE_Disconnecting && IsIncomingCallEnabled()) BatteryOn();
  if (state == DEVSTATE_Resetting || state == DEVSTATE_Disconnecting) return Idle(__LINE__);
  return ResetOnBadState("CR4MsTrunk::OnDisconnectDone");
}

bool CR4MsTrunk::DoUnBlock() { return BatteryOn() && Idle(__LINE__); }

// Battery comes first in each case. A station called by ring is rung asynchronously, one called by
// zip tone is Connected before the tone plays, and any other is Connected immediately.
bool CR4MsTrunk::DoCall() {
  if (!BatteryOn()) return false;
  bool ok = true;
  if (m_outboundByRing) {
    char text[kTextSize] = {};
    ok = BuildCallerId(std::time(nullptr), text);
    const auto rings = static_cast<unsigned short>(m_ringCount);
    const auto cadence = static_cast<unsigned short>(m_cadence);
    int result = 0;
    if (ok) {
      // Caller ID text selects the ring call that can send it. Without text, a cadence of 0
      // selects the plain ring call, which takes no cadence.
      if (text[0] != '\0')
        result = ms_genringCallerID(Handle(), rings, kMsAsync, cadence, text, nullptr);
      else if (m_cadence != 0)
        result = ms_genringex(Handle(), rings, kMsAsync, cadence);
      else
        result = ms_genring(Handle(), rings, kMsAsync);
      if (result != 0) ok = (MSTERR(), ApiErr(9));
    }
    // When the trunk waits for the connect, the state is left as it is here, since the call has
    // only started ringing.
    if (ok && !m_waitForConnect) ok = To(DEVSTATE_Connected, __LINE__);
  } else if (m_outboundByZipTone) {
    const int handle = Handle();
    const HWND window = GetHiddenWindow();
    // The change to Connected is queued before the tone's thread can queue
    // the tone's end: on a busy host the tone may end first.
    ok = m_zipRunning = To(DEVSTATE_Connected, __LINE__);
    try {
      if (ok)
        std::thread([handle, window] {
          const bool done = ms_genziptone(handle) == 0;
          PostMessage(window, TechMsgNumber(kMsgZipDone), done ? 1 : 0, 0);
        }).detach();
    } catch (const std::exception&) {
      // No thread will post the tone's end, and with the flag left set DoReset would wait for it.
      m_zipRunning = false;
      ok = (MSTERR(), Win32Err(19, "_beginthread failed for zip tone"));
    }
  } else {
    ok = To(DEVSTATE_Connected, __LINE__);
  }
  // The name and number serve one call only and are cleared even when it failed; m_display is
  // kept.
  m_callerName[0] = m_callerNumber[0] = '\0';
  return ok;
}

// A display text is sent as it stands and wins over name and number. With none of the three the
// text stays empty, which is not an error and makes DoCall ring without caller ID.
bool CR4MsTrunk::BuildCallerId(std::time_t now, char* text) {
  text[0] = '\0';
  if (m_display[0] != '\0') return std::snprintf(text, kTextSize, "%s", m_display), true;
  if (m_callerName[0] == '\0' && m_callerNumber[0] == '\0') return true;
  const int length = static_cast<int>(std::strlen(m_callerName) + std::strlen(m_callerNumber));
  // The 10 is the "T:" and the eight digits of month, day, hour and minute. The >= also keeps a
  // byte for the terminator.
  if (length + 10 >= kTextSize)
    return MSTERR(), Err(22, "Caller ID strings are too long. String len = %d, max = %d.", length, kTextSize);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0, hence the + 1: 5 March, 14:07 is written as T:03051407.
  const int written = std::snprintf(text, kTextSize, "%s%sT:%02d%02d%02d%02d", m_callerName, m_callerNumber,
                                    local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  if (written >= kTextSize)
    return MSTERR(), Err(22, "Caller ID strings are too long. String len = %d, max = %d.", written, kTextSize);
  return true;
}

// Writes a two-character prefix and the value, with a '/' put before each ':'. The value "a:b"
// becomes "a/:b" and uses four of the kMaxCallerIdValue places. The field must hold that maximum
// plus three bytes, for prefix and terminator. An empty value gives an empty field, and one that
// is too long empties it again.
bool CR4MsTrunk::BuildCallerIdField(const char* value, const char* shortPrefix, const char* longPrefix,
                                    char* field) {
  field[0] = '\0';
  const size_t length = std::strlen(value);
  if (length == 0) return true;
  std::strcpy(field, length == 1 ? shortPrefix : longPrefix);
  // Both prefixes must be exactly two characters long, or the value would overwrite them or follow
  // a terminator.
  char* out = field + 2;
  int used = 0;
  for (const char* c = value; *c; ++c) {
    if (*c == ':') {
      if (++used > kMaxCallerIdValue)
        return field[0] = '\0', MSTGSERR(), Err(24, "Caller ID strings are too long. Maximum length = %d", kMaxCallerIdValue);
      *out++ = '/';
    }
    if (++used > kMaxCallerIdValue)
      return field[0] = '\0', MSTGSERR(), Err(23, "Caller ID strings are too long. Maximum length = %d", kMaxCallerIdValue);
    *out++ = *c;
  }
  *out = '\0';
  return true;
}

bool CR4MsTrunk::DoAccept() {
  if (!m_acceptByDialTone) return To(DEVSTATE_Connected, __LINE__);
  CTone* tone = DialTone();
  if (!tone) return MSTERR(), Err(30, "The dial tone %s is not in the profile", kDialToneName);
  // The trunk stays in Accepting while the tone plays, which is why DoReset aborts the media in
  // that state.
  return MediaPlayTone(*tone, kDialToneTerm);
}

bool CR4MsTrunk::DoTransfer(long) { return MSTERR(), Err(8, "Not supported"); }
bool CR4MsTrunk::DoHold() { return MSTERR(), Err(28, "Hold not supported"); }
bool CR4MsTrunk::DoRetrieve() { return MSTERR(), Err(29, "Retrieve not supported"); }
bool CR4MsTrunk::DoGetANI(char*, int, int*) { return MSTERR(), Err(10, "Not supported"); }
bool CR4MsTrunk::DoGetDNIS(char*, int, int*) { return MSTERR(), Err(11, "Not supported"); }
bool CR4MsTrunk::DoGetCallerName(char*, int, int*) { return MSTERR(), Err(12, "Not supported"); }

bool CR4MsTrunk::DoListen(TECHTYPE tech, int index) {
  if (tech == TECHTYPE_R4MsConf) {
    // The two board numbers start out different, so values that were never read cannot pass for
    // the same board.
    int confRes = -1, ownBoard = -1, confBoard = -2;
    CONFPARTYPARAMS params{};
    CTechProfile profile;
    // A conference on the station's own board reaches it without the bus, so the listen completes
    // with no call to the library.
    if (CConfDev::FindParty(GetTechType(), GetTechIndex(), &confRes, &params) && GetDevInt(REGID_BoardIndex, &ownBoard) &&
        profile.GetDevInt(tech, index, REGID_BoardIndex, &confBoard) && ownBoard == confBoard)
      return OperationCompleteListen(true);
  }
  CRouterInfo* info = nullptr;
  // Becomes null both when there is no router info and when it is not of the SC bus kind.
  auto* sc = GetRouterInfo(&info) ? dynamic_cast<CScBusRouterInfo*>(info) : nullptr;
  if (!sc) return MSTERR(), Err(4, "RouterInfo not SC Bus");
  CTechProfile profile;
  int bus = -1;
  int result = 0;
  // A source that is on no bus has nothing to be heard, so any earlier connection is dropped
  // instead.
  if (profile.GetDevInt(tech, index, REGID_ListenBusType, &bus) && bus == LISTENBUSTYPE_None) {
    result = ms_unlisten(Handle());
  } else {
    int slot = -1;
    if (!sc->GetScBusTransmitSlot(tech, index, &slot)) return false;
    int32_t ts = slot;
    // The structure holds one slot by pointer, so 'ts' must live until ms_listen returns.
    SC_TSINFO slots{1, &ts};
    result = ms_listen(Handle(), &slots);
  }
  if (result != 0) return MSTERR(), ApiErr(5);
  return OperationCompleteListen(true);
}

bool CR4MsTrunk::DoUnlisten() {
  if (ms_unlisten(Handle()) != 0) return MSTERR(), ApiErr(6);
  return OperationCompleteUnlisten(true);
}
