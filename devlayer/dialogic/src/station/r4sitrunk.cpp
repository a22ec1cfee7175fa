// CR4SiTrunk: open and close with the station's capabilities, calls,
// accept, block and listening.
#include "r4sitrunk.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "siinternal.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"
#include "velim/routerinfo.h"
#include "velim/tonemgr.h"

namespace {

// Runs one station as a trunk: DoOpen brings it from a profile entry to Idle, and the call methods
// start ringing, dial tone or blocking. Ringer and blocking requests are asynchronous, so these
// methods mostly just send the request; the state change follows in OnSrl when the library's event
// arrives, or in OnMediaCommandComplete for the dial tone. Listening and the setup at open are
// synchronous and finish within the call. The station handle, the capability tables and the event
// hook live from DoOpen to DoClose, or to the destructor.
constexpr int kEventsWanted[] = {SiEvKeyState, SiEvDeviceServiceIn, SiEvDeviceServiceOut};
constexpr int kEventStateEnable = 1;
constexpr char kDialToneName[] = "R4SiTrunkDialTone";
constexpr char kDialToneTerm[] = "0123456789#*";

// The process's dial tone, opened once; null when that failed.
CTone* DialTone() {
  // Initialised on first use and shared by all stations. A failed open is remembered as null and
  // not tried again, so each later accept with dial tone fails too.
  static CTone* tone = [] {
    CTone* t = nullptr;
    return CToneMgr::Open(kDialToneName, &t) ? t : nullptr;
  }();
  return tone;
}

// The user pointer must be the CR4SiTrunk that DoOpen handed to Attach, as the cast cannot check
// it.
void OnSrlEvent(void* user, const CSrlEvent& event) { CDev::StaticOnTechEvent(static_cast<CR4SiTrunk*>(user), event); }

// A table of 'count' records read by kind; false when the read fails.
template <class T>
bool ReadTable(const char* name, int kind, int count, std::vector<T>* table, int code, const char* type, CDev* dev) {
  // With no records there is nothing to ask for, so the table is left as it is and the read counts
  // as done.
  if (count <= 0) return true;
  try {
    table->assign(static_cast<size_t>(count), T{});
  } catch (const std::bad_alloc&) {
    return SIERR(), dev->Err(code, "Out of memory, cannot malloc for %s.", type);
  }
  int error = 0;
  // The size goes over in bytes, not records: 4 records of 20 bytes are passed as 80.
  return si_GetStationCapabilities(const_cast<char*>(name), kind, table->data(), count * static_cast<int>(sizeof(T)),
                                   &error) == 0;
}

}  // namespace

CR4SiTrunk::CR4SiTrunk() {
  // The display record points into this object's own text buffer, so a copy of the object would
  // still point at the first one's text.
  m_display = SI_DISPLAYTEXT{0, 0, 0, static_cast<uint32_t>(SiNotGiven), kDisplaySize, m_displayText};
}

// Covers a device destroyed without DoClose; after a close both calls find nothing left to do. The
// station state is not touched here.
CR4SiTrunk::~CR4SiTrunk() {
  FreeCapabilities();
  CloseHandle();
}

bool CR4SiTrunk::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

bool CR4SiTrunk::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

bool CR4SiTrunk::GetDependentServerResType(RESTYPE* res) {
  *res = RESTYPE_Media;
  return true;
}

// Takes the line from the caller, so the state change is recorded with the place that asked for
// it.
bool CR4SiTrunk::Idle(int line) { return SetState(DEVSTATE_Idle, true, "R4SiTrunk", line); }

bool CR4SiTrunk::ReadCapabilities() {
  int error = 0;
  // The main record comes first because its counts size the tables read below.
  if (si_GetStationCapabilities(m_name, SiCapMain, &m_main, sizeof m_main, &error) != 0) return false;
  const TSSiCapabilitiesMain& m = m_main;
  return ReadTable(m_name, SiCapKeys, m.iNumKeys, &m_keys, 21, "TSSiCapabilitiesKey", this) &&
         ReadTable(m_name, SiCapIndicators, m.iNumIndicators, &m_indicators, 21, "TSSiCapabilitiesIndicator", this) &&
         ReadTable(m_name, SiCapVolumeDevices, m.iNumVolumeDevices, &m_volumeDevices, 22,
                   "TSSiCapabilitiesVolumeDevice", this) &&
         ReadTable(m_name, SiCapSensitivityDevices, m.iNumSensitivityDevices, &m_sensitivityDevices, 23,
                   "TSSiCapabilitiesSensitivityDevice", this) &&
         ReadTable(m_name, SiCapAudioDevices, m.iNumAudioDevices, &m_audioDevices, 24, "TSSiCapabilitiesAudioDevice",
                   this) &&
         ReadTable(m_name, SiCapSoftKeys, m.iNumSoftKeys, &m_softKeys, 25, "TSSiCapabilitiesSoftKey", this);
}

// The tables go with the device's open: a close frees them, memory and all.
void CR4SiTrunk::FreeCapabilities() {
  m_main = TSSiCapabilitiesMain{};
  // Swapping with an empty temporary gives the memory back, which clear() would not do as it keeps
  // the capacity.
  std::vector<TSSiCapabilitiesKey>().swap(m_keys);
  std::vector<TSSiCapabilitiesIndicator>().swap(m_indicators);
  std::vector<TSSiCapabilitiesVolumeDevice>().swap(m_volumeDevices);
  std::vector<TSSiCapabilitiesSensitivityDevice>().swap(m_sensitivityDevices);
  std::vector<TSSiCapabilitiesAudioDevice>().swap(m_audioDevices);
  std::vector<TSSiCapabilitiesSoftKey>().swap(m_softKeys);
}

// Problems here only give warnings: a station without audio can still ring and report its keys, so
// the open goes on.
void CR4SiTrunk::SetAudioRoute() {
  int device = -1;
  if (!GetDevInt(REGID_R4SiAudioRouteDevice, &device) || device == -1) {
    SIERR(), Warn(32,
                  "No station audio route can be done because R4SiAudioRouteDevice profileId is set to None (-1). "
                  "Probably, no audio will be heard from/to the digital station.");
    return;
  }
  int mode = -1;
  if (!GetDevInt(REGID_R4SiAudioRouteMode, &mode)) mode = -1;
  // A missing mode is only warned about, and the route is still sent with it; a missing device,
  // above, stops before the call.
  if (mode == -1)
    SIERR(), Warn(30,
                  "Please check R4SiAudioRouteMode profileId, is set to None (-1), so probably no audio will be heard "
                  "from/to the digital station.");
  SI_LOCALAUDIOROUTE route{device, SiValue(mode)};
  if (si_SetLocalAudioRoute(m_handle, &route, Enum_SyncMode) != 0)
    SIERR(), Warn(31,
                  "Failed enabling the station audio route, so probably no audio will be heard from/to the digital "
                  "station. Please check R4SiAudioRouteDevice and R4SiAudioRouteMode profileId values.");
}

void CR4SiTrunk::SetDigitMode() {
  int mode = -1;
  if (!GetDevInt(REGID_R4SiDigitMode, &mode) || mode == -1) {
    SIERR(), Warn(34,
                  "No station DigitMode can be set because R4SiDigitMode profileId is set to None (-1). Probably, "
                  "the 0123456789#* keys won't generate DTMF tones.");
    return;
  }
  // The parameter record points at this local word, which is enough because the call below is
  // synchronous.
  int32_t word = mode;
  SI_PARM parm{kSiParmDigitMode, sizeof word, &word};
  if (si_SetParm(m_handle, &parm, Enum_SyncMode) != 0)
    SIERR(), Warn(33,
                  "Failed setting the station DigitMode, so probably the 0123456789#* keys won't generate DTMF "
                  "tones. Please check R4SiDigitMode profileId value.");
}

void CR4SiTrunk::CloseHandle() {
  // Makes a second close harmless, as DoClose, a failed open and the destructor can each get here.
  if (m_handle < 0) return;
  // The event hook goes first, while the handle is still valid.
  m_srl.Detach();
  si_Close(m_handle);
  m_handle = -1;
}

bool CR4SiTrunk::DoOpen() {
  int needed = 0;
  if (!GetDevStr(REGID_DialogicDevName, nullptr, 0, &needed)) return false;
  if (needed > kNameSize)
    return SIERR(), Err(1, "DevName in Profile is %d bytes long, must be less than %d bytes", needed, kNameSize);
  if (!GetDevStr(REGID_DialogicDevName, m_name, kNameSize, &needed)) return false;
  int handle = -1;
  if (si_Open(&handle, m_name, Enum_SyncMode, nullptr) != 0) return SIERR(), ApiErr(2);
  m_handle = handle;
  // Undoes a partly finished open. It is of use only once m_handle is set, so the failures above
  // return directly.
  auto fail = [this] {
    FreeCapabilities();
    CloseHandle();
    return false;
  };
  int events[std::size(kEventsWanted)];
  std::copy(std::begin(kEventsWanted), std::end(kEventsWanted), events);
  if (si_SetEventMask(m_handle, events, static_cast<int>(std::size(events)), kEventStateEnable) != 0)
    return SIERR(), ApiErr(3), fail();
  if (!ReadCapabilities()) return fail();
  SetAudioRoute();
  SetDigitMode();
  // A profile without this setting counts as "no media needed".
  if (!GetDevBool(REGID_NeedMediaForIncomingCall, &m_needMediaIncoming)) m_needMediaIncoming = false;
  // Attached only after the tables are read, so event handling starts with the capabilities in
  // place.
  if (!m_srl.Attach(&OnSrlEvent, this, m_handle, nullptr, 0)) return fail();
  SI_STATIONSTATE inService{1, 1};
  // A failure here is reported but does not stop the open, unlike a failed Attach or a failed
  // change to Idle.
  if (si_SetStationState(m_handle, &inService, Enum_SyncMode) != 0) SIERR(), ApiErr(19);
  if (!Idle(__LINE__)) return fail();
  return true;
}

bool CR4SiTrunk::DoClose() {
  FreeCapabilities();
  if (m_handle >= 0) {
    // The station is taken out of service and put back in, so it is left in the same state that
    // DoOpen sets. The second result is ignored because the handle is closed either way.
    SI_STATIONSTATE out{2, 2}, in{1, 1};
    if (si_SetStationState(m_handle, &out, Enum_SyncMode) != 0) SIERR(), ApiErr(20);
    si_SetStationState(m_handle, &in, Enum_SyncMode);
    CloseHandle();
  }
  return SetState(DEVSTATE_Closed, true, "R4SiTrunk", __LINE__);
}

bool CR4SiTrunk::RingerOff() {
  // Ring mode 0 silences the station, while the tone stays the one configured in m_ringer.
  SI_RINGER off{0, m_ringer.iTone};
  if (si_SetRinger(m_handle, &off, Enum_AsyncMode) != 0) return SIERR(), ApiErr(18);
  return true;
}

bool CR4SiTrunk::AbortDialTone() { return MediaAbort(); }

bool CR4SiTrunk::DoAbort() {
  // Tested before the ringer because m_outboundByRing is on by default, and the tone would
  // otherwise play on. The abort then ends through OnMediaCommandComplete.
  if (GetState() == DEVSTATE_Accepting && m_acceptByDialTone) return AbortDialTone();
  // Idle is not set here: the ringer's event, success or failure, does that in OnSrl while the
  // state is Aborting or Resetting.
  if (m_outboundByRing) return RingerOff();
  return Idle(__LINE__);
}

bool CR4SiTrunk::DoReset() {
  // Timers and sub-state go first, so a key wait that was running cannot complete into the reset
  // device.
  KillTechTimer(kSiCallTimer);
  KillTechTimer(kSiKeyTimer);
  SetSubState(DEVSUBSTATE_None);
  if (GetState() == DEVSTATE_Accepting && m_acceptByDialTone) AbortDialTone();
  if (m_outboundByRing) return RingerOff();
  return Idle(__LINE__);
}

bool CR4SiTrunk::DoListen(TECHTYPE tech, int index) {
  CRouterInfo* info = nullptr;
  if (!GetRouterInfo(&info)) return false;
  auto* sc = dynamic_cast<CScBusRouterInfo*>(info);
  if (!sc) return SIERR(), Err(13, "RouterInfo not SC Bus");
  int slot = -1;
  if (!sc->GetScBusTransmitSlot(tech, index, &slot)) return false;
  // The call is synchronous, so completion is reported at once and no event is awaited.
  if (si_Listen(m_handle, static_cast<unsigned long>(slot), Enum_SyncMode) != 0) return SIERR(), ApiErr(14);
  return OperationCompleteListen(true);
}

bool CR4SiTrunk::DoUnlisten() {
  if (si_UnListen(m_handle, Enum_SyncMode) != 0) return SIERR(), ApiErr(15);
  return OperationCompleteUnlisten(true);
}

// The comma stores the answer first and then returns true for success; the queries further down
// work the same way.
bool CR4SiTrunk::NeedMediaForDial(bool* need) { return *need = false, true; }
bool CR4SiTrunk::NeedMediaForCPA(bool* need) { return *need = false, true; }
bool CR4SiTrunk::NeedMediaForIncomingCall(bool* need) { return *need = m_needMediaIncoming, true; }

bool CR4SiTrunk::DoCall() {
  SI_KEYSTATE hook{SiKeyHookSwitch, 0, 0};
  if (si_GetKeyState(m_handle, &hook, Enum_SyncMode) != 0) return SIERR(), ApiErr(4);
  // A key in the down position means the handset is lifted, so there is nobody to ring.
  if (hook.eState == SiKeyStateDown) return SIERR(), Err(5, "The station is off hook");
  if (m_outboundByRing) {
    // The call timer is not started yet: OnSrl starts it when the ringer reports success, so the
    // time limit runs from the actual ringing.
    if (si_SetRinger(m_handle, &m_ringer, Enum_AsyncMode) != 0) return SIERR(), ApiErr(7);
    return true;
  }
  // Without ringing no event will come, so the timer starts here. The default m_callTimeout of 400
  // gives a timer value of 40000.
  if (!SetTechTimer(kSiCallTimer, static_cast<UINT>(m_callTimeout) * 100))
    return SetState(DEVSTATE_NoConnect, false, "R4SiTrunk", __LINE__), SIERR(), ApiErr(6);
  return true;
}

bool CR4SiTrunk::DoAccept() {
  if (!m_acceptByDialTone) return SetState(DEVSTATE_Connected, true, "R4SiTrunk", __LINE__);
  // Cleared before the tone starts, so a hang-up noted during an earlier accept cannot disconnect
  // this call.
  m_acceptAborted = false;
  CTone* tone = DialTone();
  if (!tone) return SIERR(), Err(26, "Cannot open the tone %s", kDialToneName);
  // The state stays Accepting while the tone plays; OnMediaCommandComplete moves it to Connected.
  return MediaPlayTone(*tone, kDialToneTerm);
}

// Nothing is sent to the station: the Rejecting state ends when the user hangs up and OnLoopOff
// sets Idle.
bool CR4SiTrunk::DoReject() { return true; }
// Goes Idle without waiting for the hook, so the handset may still be lifted; DoCall refuses to
// ring until it is down.
bool CR4SiTrunk::DoDisconnect() { return Idle(__LINE__); }

bool CR4SiTrunk::DoBlock() {
  SI_STATIONSTATE blocked{1, 2};
  // Only the request is made here. The success event turns Blocking into Blocked, and the failure
  // event puts the device back to Idle.
  if (si_SetStationState(m_handle, &blocked, Enum_AsyncMode) != 0) return SIERR(), ApiErr(11);
  return true;
}

bool CR4SiTrunk::DoUnBlock() {
  SI_STATIONSTATE inService{1, 1};
  // The mirror of DoBlock: success leads to Idle, failure back to Blocked.
  if (si_SetStationState(m_handle, &inService, Enum_AsyncMode) != 0) return SIERR(), ApiErr(12);
  return true;
}

bool CR4SiTrunk::DoEnableIncomingCalls() { return true; }
bool CR4SiTrunk::DoDisableIncomingCalls() { return true; }
bool CR4SiTrunk::DoTransfer(long) { return SIERR(), Err(8, "Not supported"); }
bool CR4SiTrunk::DoHold() { return SIERR(), Err(9, "Hold not supported"); }
bool CR4SiTrunk::DoRetrieve() { return SIERR(), Err(10, "Retrieve not supported"); }
bool CR4SiTrunk::DoIsANISupported(bool* supported) { return *supported = false, true; }
bool CR4SiTrunk::DoIsANIAvailable(bool* ani, bool* callerName) { return *ani = *callerName = false, true; }
bool CR4SiTrunk::DoIsDNISSupported(bool* supported) { return *supported = false, true; }
bool CR4SiTrunk::DoIsDNISAvailable(bool* available) { return *available = false, true; }
bool CR4SiTrunk::DoGetANI(char*, int, int*) { return true; }
bool CR4SiTrunk::DoGetDNIS(char*, int, int*) { return true; }
bool CR4SiTrunk::DoGetCallerName(char*, int, int*) { return true; }
