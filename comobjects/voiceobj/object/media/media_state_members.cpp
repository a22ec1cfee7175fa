// The media resource's state and technology, the wait for its next state
// change, and its abort and reset.
#include "voice_object.h"

#include "velim/dev.h"
#include "velim/enum_names.h"

namespace {

using Kind = CObjectFramework::MemberKind;

}  // namespace

HRESULT CVoiceObj::MediaStateMember(const char* name, DEV_STATE* result, bool property) {
  // One body serves the property and the method. They differ in how they trace: the property uses
  // the fixed text "MediaState", since its own name carries the get_ prefix, and the method uses
  // its name.
  return Member(name, property ? Kind::PropGet : Kind::Method, [&] {
    if (property) Trace().GetEntry("MediaState");
    else Trace().Method(name);
    *result = static_cast<DEV_STATE>(0);
    // The result is already zero at this point, so a caller without media gets 0 along with the
    // error. The check also guards the use of media_.dev that follows.
    if (!CheckMedia()) return;
    *result = static_cast<DEV_STATE>(media_.dev->GetState());
    if (property) Trace().Get("MediaState", static_cast<long>(*result));
    else Trace().Result(name, static_cast<long>(*result));
  });
}

HRESULT CVoiceObj::get_MediaState(DEV_STATE* value) { return MediaStateMember("get_MediaState", value, true); }
HRESULT CVoiceObj::GetMediaState(DEV_STATE* result) { return MediaStateMember("GetMediaState", result, false); }
// The property exists for reading only, so the value passed in is ignored and the put is answered
// by ReadOnlyProperty.
HRESULT CVoiceObj::put_MediaState(DEV_STATE) { return ReadOnlyProperty("put_MediaState"); }

// The property answers "Undefined" with no media; the method checks first.
HRESULT CVoiceObj::MediaStateNameMember(const char* name, BSTR* result, MemberKind kind, bool guarded) {
  return Member(name, kind, [&] {
    if (guarded) Trace().Method(name);
    else Trace().GetEntry("MediaStateName");
    // Only the guarded form stops here. The property goes on, and the next line supplies the
    // undefined state when there is no device.
    if (guarded && !CheckMedia()) return;
    DEVSTATE state = media_.assigned && media_.dev ? media_.dev->GetState() : DEVSTATE_Undefined;
    std::string stateName = StripPrefix(DevStateToStr(state));
    *result = com::BstrFromUtf8(stateName);
    if (guarded) Trace().Result(name, stateName);
    else Trace().Get("MediaStateName", stateName);
  });
}

HRESULT CVoiceObj::get_MediaStateName(BSTR* value) {
  return MediaStateNameMember("get_MediaStateName", value, Kind::PropGet, false);
}
HRESULT CVoiceObj::GetMediaStateName(BSTR* result) {
  return MediaStateNameMember("GetMediaStateName", result, Kind::Method, true);
}
HRESULT CVoiceObj::put_MediaStateName(BSTR) { return ReadOnlyProperty("put_MediaStateName"); }

HRESULT CVoiceObj::get_MediaTechnology(TECH_TYPE* value) {
  return Member("get_MediaTechnology", Kind::PropGet, [&] {
    Trace().GetEntry("MediaTechnology");
    if (!CheckMedia()) return;
    *value = static_cast<TECH_TYPE>(media_.dev->GetTechType());
    Trace().Get("MediaTechnology", static_cast<long>(*value));
  });
}

HRESULT CVoiceObj::put_MediaTechnology(TECH_TYPE) { return ReadOnlyProperty("put_MediaTechnology"); }

HRESULT CVoiceObj::WaitForMediaStateChange(VARIANT Timeout, DEV_STATE* result) {
  *result = static_cast<DEV_STATE>(0);
  // The result is zeroed before the body starts, so it is defined even when the Timeout argument
  // is refused. After the wait the device pointer is tested again, and if it has become null the
  // result is the undefined state.
  return Member("WaitForMediaStateChange", Kind::Method, [&] {
    long seconds = 0;
    // Leaving out Timeout gives 0 seconds, and that value is passed to the wait as it stands.
    if (!CheckOptionalIntArg(Timeout, 0, &seconds)) return;
    Trace().Method("WaitForMediaStateChange", {{"Timeout", seconds}});
    if (!CheckMedia()) return;
    bool timedOut = false;
    if (!WaitDeviceChange(media_, seconds, &timedOut)) {
      Errors().Set(Cse::Timeout, "WaitForMediaStateChange timed out.");
      return;
    }
    *result = static_cast<DEV_STATE>(media_.dev ? media_.dev->GetState() : DEVSTATE_Undefined);
    Trace().Result("WaitForMediaStateChange", static_cast<long>(*result));
  });
}

HRESULT CVoiceObj::AbortMedia() {
  return Member("AbortMedia", Kind::Method, [&] {
    Trace().Method("AbortMedia");
    if (!CheckMedia()) return;
    // The abort goes through the wait object and not straight to the device. The second argument
    // tells it which of the two devices is meant.
    waits_.AbortDevice(*media_.dev, VoiceDevice::kMedia);
    Trace().Result("AbortMedia");
  });
}

HRESULT CVoiceObj::MediaResetMember(const char* name) {
  // ResetMedia and MediaReset both end here and differ only in the name traced. As with the abort,
  // the wait object carries out the reset.
  return Member(name, Kind::Method, [&] {
    Trace().Method(name);
    if (!CheckMedia()) return;
    waits_.ResetDevice(*media_.dev, VoiceDevice::kMedia);
    Trace().Result(name);
  });
}

HRESULT CVoiceObj::ResetMedia() { return MediaResetMember("ResetMedia"); }
HRESULT CVoiceObj::MediaReset() { return MediaResetMember("MediaReset"); }
