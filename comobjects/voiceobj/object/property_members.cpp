// The plain properties of the voice object, and the puts with work of
// their own (HangupDefer, EnableIncomingCalls, Log, the channels).
#include "voice_object.h"

#include "comobject/log_level.h"
#include "velim/trunkdev.h"

namespace {

using Kind = CObjectFramework::MemberKind;

// VARIANT_TRUE is -1, not 1, so a C++ bool must not be assigned to a VARIANT_BOOL directly:
// callers that compare with VARIANT_TRUE would miss it.
VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

// The shared getter for flags that need no lock-step with a device. The name is the bare property
// name, both for Member and for the trace, and field must point into this object.
HRESULT CVoiceObj::BoolProperty(const char* name, bool* field, VARIANT_BOOL* value) {
  return Member(name, Kind::PropGet, [&] {
    Trace().GetEntry(name);
    *value = Bool(*field);
    Trace().Get(name, *field);
  });
}

// Any nonzero value counts as true, so 1 from a C++ caller and -1 from a script both store true.
// Only the flag changes: a put that must also act on a device needs a method of its own.
HRESULT CVoiceObj::SetBoolProperty(const char* name, bool* field, VARIANT_BOOL value) {
  return Member(name, Kind::PropPut, [&] {
    Trace().SetEntry(name);
    *field = value != 0;
    Trace().Set(name, *field);
  });
}

// The body is empty and the value offered is dropped by the callers below. The ReadOnlyPut kind
// tells Member what sort of call this is, and the property's field stays untouched.
HRESULT CVoiceObj::ReadOnlyProperty(const char* name) { return Member(name, Kind::ReadOnlyPut, [] {}); }

HRESULT CVoiceObj::put_ANI(BSTR) { return ReadOnlyProperty("put_ANI"); }
HRESULT CVoiceObj::put_DNIS(BSTR) { return ReadOnlyProperty("put_DNIS"); }
HRESULT CVoiceObj::put_CallerName(BSTR) { return ReadOnlyProperty("put_CallerName"); }
HRESULT CVoiceObj::put_ControlVersion(LONG) { return ReadOnlyProperty("put_ControlVersion"); }
HRESULT CVoiceObj::put_GlareDetected(VARIANT_BOOL) { return ReadOnlyProperty("put_GlareDetected"); }
HRESULT CVoiceObj::put_TrunkState(DEV_STATE) { return ReadOnlyProperty("put_TrunkState"); }
HRESULT CVoiceObj::put_TrunkStateName(BSTR) { return ReadOnlyProperty("put_TrunkStateName"); }
HRESULT CVoiceObj::put_TrunkTechnology(TECH_TYPE) { return ReadOnlyProperty("put_TrunkTechnology"); }

HRESULT CVoiceObj::get_AsyncMode(VARIANT_BOOL* value) { return BoolProperty("AsyncMode", &waits_.asyncMode, value); }
// Stored as it is, without the checks of EnableAsync.
HRESULT CVoiceObj::put_AsyncMode(VARIANT_BOOL value) { return SetBoolProperty("AsyncMode", &waits_.asyncMode, value); }
HRESULT CVoiceObj::get_AutoAssignMedia(VARIANT_BOOL* value) {
  return BoolProperty("AutoAssignMedia", &autoAssignMedia_, value);
}
HRESULT CVoiceObj::put_AutoAssignMedia(VARIANT_BOOL value) {
  return SetBoolProperty("AutoAssignMedia", &autoAssignMedia_, value);
}
HRESULT CVoiceObj::get_AutoRouteMedia(VARIANT_BOOL* value) {
  return BoolProperty("AutoRouteMedia", &autoRouteMedia_, value);
}
HRESULT CVoiceObj::put_AutoRouteMedia(VARIANT_BOOL value) {
  return SetBoolProperty("AutoRouteMedia", &autoRouteMedia_, value);
}
HRESULT CVoiceObj::get_EnableIncomingCalls(VARIANT_BOOL* value) {
  return BoolProperty("EnableIncomingCalls", &enableIncomingCalls_, value);
}
HRESULT CVoiceObj::get_GlareDetected(VARIANT_BOOL* value) { return BoolProperty("GlareDetected", &glareDetected_, value); }
HRESULT CVoiceObj::get_HangupDefer(VARIANT_BOOL* value) { return BoolProperty("HangupDefer", &hangupDefer_, value); }
HRESULT CVoiceObj::get_HangupIsRuntimeError(VARIANT_BOOL* value) {
  return BoolProperty("HangupIsRuntimeError", &hangupIsRuntimeError_, value);
}
HRESULT CVoiceObj::put_HangupIsRuntimeError(VARIANT_BOOL value) {
  return SetBoolProperty("HangupIsRuntimeError", &hangupIsRuntimeError_, value);
}
HRESULT CVoiceObj::get_EnableAsyncComplete(VARIANT_BOOL* value) {
  return BoolProperty("EnableAsyncComplete", &waits_.asyncCompleteEvent, value);
}

// Outside run mode this only stores the flag.
HRESULT CVoiceObj::put_HangupDefer(VARIANT_BOOL value) {
  return Member("put_HangupDefer", Kind::PropPut, [&] {
    Trace().SetEntry("HangupDefer");
    // Runs before the field is overwritten, so during this call hangupDefer_ still holds the old
    // value and the argument carries the new one.
    if (RunMode()) HangupDeferChanged(value != 0);
    hangupDefer_ = value != 0;
    Trace().Set("HangupDefer", hangupDefer_);
  });
}

// At run time the trunk follows at once; without a trunk the value waits
// for the next assignment.
HRESULT CVoiceObj::put_EnableIncomingCalls(VARIANT_BOOL value) {
  return Member("put_EnableIncomingCalls", Kind::PropPut, [&] {
    Trace().SetEntry("EnableIncomingCalls");
    bool on = value != 0;
    // Outside run mode the value is only stored, and AssignTrunk applies it when a trunk is opened
    // later.
    if (RunMode()) {
      // Both refusals return before the store, so the property keeps its old value and no Set
      // trace is written.
      if (waits_.assigning) {
        Errors().Set(Cse::Busy, "The resource is being Assigned/Unassigned.\n");
        return;
      }
      // CheckTrunk is not used here because it reports a missing trunk as an error, while this
      // property may be set without one. Only an assigned trunk that lacks its device is refused.
      if (trunk_.assigned && !trunk_.dev) {
        Errors().Set(Cse::InvalidArg, "Internal error.  m_pDev is NULL, but device assigned.\n");
        return;
      }
      // Without an assigned trunk the pointer is null and the switch is skipped, but the value is
      // still stored below.
      if (CTrunkDev* trunk = trunk_.assigned ? TrunkDevice() : nullptr)
        on ? trunk->EnableIncomingCalls() : trunk->DisableIncomingCalls();
    }
    // AssignTrunk reads this field to turn incoming calls on or off on the next trunk it opens.
    enableIncomingCalls_ = on;
    Trace().Set("EnableIncomingCalls", on);
  });
}

// In run mode the change goes through the waits object and needs a trunk; outside it the flag is
// set directly and no trunk is asked for.
HRESULT CVoiceObj::put_EnableAsyncComplete(VARIANT_BOOL value) {
  return Member("put_EnableAsyncComplete", Kind::PropPut, [&] {
    Trace().SetEntry("EnableAsyncComplete");
    bool on = value != 0;
    if (!RunMode()) {
      waits_.asyncCompleteEvent = on;
    } else if (CheckTrunk()) {
      if (on) waits_.EnableAsyncCompleteEvent();
      else waits_.DisableAsyncCompleteEvent();
    }
    // Traces the flag as it now stands rather than the value asked for, so a put refused by
    // CheckTrunk shows the old setting.
    Trace().Set("EnableAsyncComplete", waits_.asyncCompleteEvent);
  });
}

HRESULT CVoiceObj::get_ControlVersion(LONG* value) {
  return Member("get_ControlVersion", Kind::PropGet, [&] {
    Trace().GetEntry("ControlVersion");
    *value = controlVersion_;
    Trace().Get("ControlVersion", controlVersion_);
  });
}

HRESULT CVoiceObj::get_ErrorNumber(LONG* value) {
  return Member("get_ErrorNumber", Kind::PropGet, [&] {
    Trace().GetEntry("ErrorNumber");
    *value = errorNumber_;
    Trace().Get("ErrorNumber", errorNumber_);
  });
}

// Takes the number as given, so a client can clear it with 0 or set one of its own.
HRESULT CVoiceObj::put_ErrorNumber(LONG value) {
  return Member("put_ErrorNumber", Kind::PropPut, [&] {
    Trace().SetEntry("ErrorNumber");
    errorNumber_ = value;
    Trace().Set("ErrorNumber", errorNumber_);
  });
}

// Reads the module's switch, so the answer may reflect a put made through another object.
HRESULT CVoiceObj::get_ErrorPopup(VARIANT_BOOL* value) {
  return Member("get_ErrorPopup", Kind::PropGet, [&] {
    Trace().GetEntry("ErrorPopup");
    *value = Bool(ErrorPopupEnabled());
    Trace().Get("ErrorPopup", ErrorPopupEnabled());
  });
}

// One switch for every object of the module.
HRESULT CVoiceObj::put_ErrorPopup(VARIANT_BOOL value) {
  return Member("put_ErrorPopup", Kind::PropPut, [&] {
    Trace().SetEntry("ErrorPopup");
    SetErrorPopupEnabled(value != 0);
    Trace().Set("ErrorPopup", value != 0);
  });
}

// Gives back the level put_Log stored, which under LogForce is LOG_Detailed and not the level the
// client asked for.
HRESULT CVoiceObj::get_Log(LOG_LEVEL* value) {
  return Member("get_Log", Kind::PropGet, [&] {
    Trace().GetEntry("Log");
    *value = static_cast<LOG_LEVEL>(logProperty_);
    Trace().Get("Log", logProperty_);
  });
}

// The module's log and the trace switches take the level asked for; the
// object's own log follows LogForce. GetLogLevel keeps its level.
HRESULT CVoiceObj::put_Log(LOG_LEVEL value) {
  return Member("put_Log", Kind::PropPut, [&] {
    Trace().SetEntry("Log");
    long level = value;
    // Must come before LogForce can replace level, or the module would get the forced level too.
    if (RunMode()) SetModuleLogLevel(level);
    if (ReadIniYesNo(Log(), "Control", "LogForce", true)) level = LOG_Detailed;
    SetLogClientLevel(Log(), level);
    // Stores the level after forcing: with LogForce on, putting a lower level and reading Log back
    // gives LOG_Detailed.
    logProperty_ = level;
    Trace().Set("Log", level);
  });
}

HRESULT CVoiceObj::get_TrunkChannel(LONG* value) {
  return Member("get_TrunkChannel", Kind::PropGet, [&] {
    Trace().GetEntry("TrunkChannel");
    *value = trunk_.channel;
    Trace().Get("TrunkChannel", trunk_.channel);
  });
}

// In run mode a put is an assignment: AssignTrunk releases the old trunk, opens the new one and
// waits for it, and -1 only releases. Outside run mode the number is kept without opening
// anything.
HRESULT CVoiceObj::put_TrunkChannel(LONG value) {
  return Member("put_TrunkChannel", Kind::PropPut, [&] {
    // Traced before the work, so the line appears for a refused or failed assignment as well.
    Trace().Set("TrunkChannel", static_cast<long>(value));
    // AssignTrunk sets trunk_.channel itself once the device is ready. Storing the value here
    // first would upset its test for a channel that is already assigned.
    if (RunMode()) AssignTrunk(value);
    else trunk_.channel = value;
  });
}

HRESULT CVoiceObj::get_MediaChannel(LONG* value) {
  return Member("get_MediaChannel", Kind::PropGet, [&] {
    Trace().GetEntry("MediaChannel");
    *value = media_.channel;
    Trace().Get("MediaChannel", media_.channel);
  });
}

// Works like put_TrunkChannel, with -1 to release. In run mode -2 asks for media compatible with
// the assigned trunk, and the property then reads as the index found: a put of -2 that opens
// resource 7 reads back as 7.
HRESULT CVoiceObj::put_MediaChannel(LONG value) {
  return Member("put_MediaChannel", Kind::PropPut, [&] {
    Trace().Set("MediaChannel", static_cast<long>(value));
    if (RunMode()) AssignMedia(value);
    else media_.channel = value;
  });
}
