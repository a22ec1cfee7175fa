// The callbacks of the voice object's trunk and media devices.
#include "voice_monitors.h"

#include "voice_object.h"

#include "velim/enum_names.h"
#include "velim/event.h"
#include "velim/mediadev.h"
#include "velim/trunkdev.h"

namespace {

// Callers pass the buffer as "sizeof name", so this constant alone sets the limit for a device
// name in each log line here.
constexpr int kNameChars = 64;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Enum values and device integers alike reach the event handler as a 32-bit VT_I4, so the
// customer's program sees the plain number and not a name.
com::Variant Int(long v) { return com::Variant::I4(static_cast<LONG>(v)); }

// The zeros matter when GetParams leaves a value unwritten: the log line and the event then carry
// 0 and not stray stack contents.
struct TechParams {
  int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
};

TechParams ParamsOf(const CEvent& event) {
  TechParams p;
  event.GetParams(&p.p1, &p.p2, &p.p3, &p.p4);
  return p;
}

}  // namespace

// The cast is unchecked, so these monitors may only ever belong to a CVoiceObj. It needs the full
// class definition because CObjectFramework is the second base there and the pointer may have to
// be adjusted. Null means there is no owner, and each callback then returns false without touching
// anything.
CVoiceObj* CVoiceMonitor::Voice() {
  CObjectFramework* owner = nullptr;
  return GetOwner(&owner) ? static_cast<CVoiceObj*>(owner) : nullptr;
}

// ---- trunk ----

// The completion ends the wait whatever the check says: a wait that never
// learnt of its completion would pump for ever.
bool CDevTrunkMonitor::OnOperationComplete(bool result) {
  CVoiceObj* voice = Voice();
  if (!voice) return false;
  char name[kNameChars];
  DeviceName(voice->Trunk().dev, name, sizeof name);
  voice->Log().PrintEnabled("@Y %s OperationComplete(e=%s)\n", name, TrueFalse(result));
  DeviceSignals& signals = voice->Trunk().signals;
  // The result is stored before operationDone is raised, so whoever sees the flag finds the
  // matching result beside it.
  signals.operationResult = result;
  signals.operationDone = true;
  if (voice->CheckTrunk()) voice->PostEvent(DISPID__IVoiceObjEvents_TrunkOperationComplete, {com::Variant::Bool(result)});
  return true;
}

bool CDevTrunkMonitor::OnNotify(NOTIFYTYPE type, bool value) {
  CVoiceObj* voice = Voice();
  if (!voice) return false;
  char name[kNameChars];
  DeviceName(voice->Trunk().dev, name, sizeof name);
  voice->Log().PrintEnabled("@Y %s Notify(%s) e=%s\n", name, NotifyTypeToStr(type), TrueFalse(value));
  // The event carries the notification type alone; 'value' goes no further than the log line.
  if (voice->CheckTrunk()) voice->PostEvent(DISPID__IVoiceObjEvents_TrunkNotify, {Int(type)});
  return true;
}

bool CDevTrunkMonitor::OnTechEvent(const CEvent& event) {
  CVoiceObj* voice = Voice();
  if (!voice) return false;
  TechParams p = ParamsOf(event);
  char name[kNameChars];
  DeviceName(voice->Trunk().dev, name, sizeof name);
  voice->Log().PrintEnabled("@Y %s TechEvent(%d, %d, %d, %d)\n", name, p.p1, p.p2, p.p3, p.p4);
  // Posted without asking CheckTrunk, unlike the trunk's completion and notification events.
  voice->PostEvent(DISPID__IVoiceObjEvents_TrunkTechEvent, {Int(p.p1), Int(p.p2), Int(p.p3), Int(p.p4)});
  return true;
}

bool CDevTrunkMonitor::OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file, int line) {
  CVoiceObj* voice = Voice();
  if (!voice) return false;
  char name[kNameChars];
  DeviceName(voice->Trunk().dev, name, sizeof name);
  voice->Log().PrintEnabled("@Z %s StateChange(%s->%s) e=%s (%s:%d)\n", name, DevStateToStr(oldState),
                            DevStateToStr(newState), TrueFalse(success), file ? file : "", line);
  // The state event is posted before CallLogic runs, so for a ringing call TrunkStateChange is
  // posted ahead of IncomingCall, and for a remote disconnect ahead of CallerHangUp.
  voice->PostEvent(DISPID__IVoiceObjEvents_TrunkStateChange, {Int(oldState), Int(newState)});
  voice->Trunk().signals.stateChanged = true;
  // A false answer is no failure: the change has been handled, but the closed flag keeps its
  // earlier value and the asynchronous waits are not told. stateChanged is already set by then, so
  // a wait on that flag still ends.
  if (!CallLogic(*voice, oldState, newState)) return true;
  voice->Trunk().signals.closed = newState == DEVSTATE_Closed;
  voice->Waits().OnAsyncStateChange(oldState, newState);
  return true;
}

// Runs for each trunk state change and stores the glare result before looking at the new state.
// Ringing, a lost network and a remote disconnect return false and so end the handling in
// OnStateChange; Idle and the states under default go on to the closed flag and the waits.
bool CDevTrunkMonitor::CallLogic(CVoiceObj& voice, DEVSTATE oldState, DEVSTATE newState) {
  CTrunkDev* trunk = voice.TrunkDevice();
  bool analysed = false, glare = false;
  if (!trunk || !trunk->GetCPAResult(&analysed, &glare)) return false;
  voice.SetGlareDetected(glare);
  switch (newState) {
    case DEVSTATE_Idle:
      // Incoming calls are switched on again only on the way back from NetworkDown, and only while
      // the property is on. Idle after an ordinary call leaves the device's setting alone.
      if (oldState == DEVSTATE_NetworkDown && voice.EnableIncomingCallsOn()) trunk->EnableIncomingCalls();
      return true;
    case DEVSTATE_NetworkDown:
      // A network found down while the trunk is still opening is not treated as a hang-up. From
      // another state, such as a connected one, it is.
      if (oldState != DEVSTATE_Opening) voice.HandleHangup();
      return false;
    case DEVSTATE_Unavailable:
    case DEVSTATE_RemoteDisconnected:
      voice.HandleHangup();
      return false;
    case DEVSTATE_InboundRinging:
      voice.PostEvent(DISPID__IVoiceObjEvents_IncomingCall);
      return false;
    default:
      return true;
  }
}

// ---- media ----

bool CDevMediaMonitor::OnOperationComplete(bool result) {
  CVoiceObj* voice = Voice();
  if (!voice) return false;
  char name[kNameChars];
  DeviceName(voice->Media().dev, name, sizeof name);
  voice->Log().PrintEnabled("@Y %s OperationComplete(e=%s)\n", name, TrueFalse(result));
  DeviceSignals& signals = voice->Media().signals;
  signals.operationResult = result;
  signals.operationDone = true;
  if (voice->CheckMedia()) voice->PostEvent(DISPID__IVoiceObjEvents_MediaOperationComplete, {com::Variant::Bool(result)});
  return true;
}

bool CDevMediaMonitor::OnNotify(NOTIFYTYPE type, bool value) {
  CVoiceObj* voice = Voice();
  if (!voice) return false;
  char name[kNameChars];
  DeviceName(voice->Media().dev, name, sizeof name);
  voice->Log().PrintEnabled("@Y %s Notify(%s) e=%s\n", name, NotifyTypeToStr(type), TrueFalse(value));
  if (!voice->CheckMedia()) return true;
  // A tone gives two events, the general MediaNotify first and then DigitDetected, provided the
  // device can name the tone.
  voice->PostEvent(DISPID__IVoiceObjEvents_MediaNotify, {Int(type)});
  char tone = 0;
  auto* media = dynamic_cast<CMediaDev*>(voice->Media().dev);
  if (type == NOTIFYTYPE_Tone && media && media->GetNotifiedTone(&tone)) {
    // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9 and not 0xFFE9. The second element ends the string.
    const char16_t digit[] = {static_cast<char16_t>(static_cast<unsigned char>(tone)), 0};
    voice->PostEvent(DISPID__IVoiceObjEvents_DigitDetected, {com::Variant::Str(digit)});
  }
  return true;
}

bool CDevMediaMonitor::OnTechEvent(const CEvent& event) {
  CVoiceObj* voice = Voice();
  if (!voice) return false;
  TechParams p = ParamsOf(event);
  char name[kNameChars];
  DeviceName(voice->Media().dev, name, sizeof name);
  voice->Log().PrintEnabled("@Y %s TechEvent(%d, %d, %d, %d)\n", name, p.p1, p.p2, p.p3, p.p4);
  if (voice->CheckMedia())
    voice->PostEvent(DISPID__IVoiceObjEvents_MediaTechEvent, {Int(p.p1), Int(p.p2), Int(p.p3), Int(p.p4)});
  return true;
}

bool CDevMediaMonitor::OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file, int line) {
  CVoiceObj* voice = Voice();
  if (!voice) return false;
  char name[kNameChars];
  DeviceName(voice->Media().dev, name, sizeof name);
  voice->Log().PrintEnabled("@Z %s StateChange(%s->%s) e=%s (%s:%d)\n", name, DevStateToStr(oldState),
                            DevStateToStr(newState), TrueFalse(success), file ? file : "", line);
  // On the media side the closed flag follows each state change, with no call logic in between,
  // and it is set before the event is posted.
  voice->Media().signals.closed = newState == DEVSTATE_Closed;
  voice->PostEvent(DISPID__IVoiceObjEvents_MediaStateChange, {Int(oldState), Int(newState)});
  voice->Media().signals.stateChanged = true;
  voice->Waits().OnAsyncStateChange(oldState, newState);
  return true;
}
