// The members of IHubObj: argument conversion, entry and result traces, and
// the engine operation behind each.
#include "hub_object.h"

#include "hub_utf8.h"

namespace hub {
namespace {

using Kind = CObjectFramework::MemberKind;

// Engine calls take names and values as UTF-16 through this helper, while traces take UTF-8 from
// u8().
std::u16string text(BSTR b) { return std::u16string(com::BstrView(b)); }
std::string u8(BSTR b) { return ToUtf8(com::BstrView(b)); }

}  // namespace

// Unlike the other methods here, this body writes no entry or result trace of its own.
HRESULT CHubObj::About() {
  return Member("About", Kind::Method, [&] { ShowAbout(); });
}

HRESULT CHubObj::get_Log(LOG_Level* value) {
  return Member("get_Log", Kind::DesignGet, [&] {
    *value = level_;
    Trace().Get("Log", static_cast<long>(level_));
  });
}

// The level asked for is only a request: the INI switch LogForce, which defaults to yes, turns it
// into LOG_Detailed. With the switch on, putting LOG_Disabled still leaves detailed logging, and
// get_Log then reports LOG_Detailed.
HRESULT CHubObj::put_Log(LOG_Level value) {
  return Member("put_Log", Kind::PropPut, [&] {
    // Traced before the level changes, so this entry is still subject to the old level; the value
    // trace at the end comes under the new one.
    Trace().SetEntry("Log");
    long level = value;
    if (ReadIniYesNo(Log(), "Control", "LogForce", true)) level = ::LOG_Detailed;
    if (level == ::LOG_Disabled) Log().SetDisabled();
    else if (level == ::LOG_Enabled) Log().SetEnabled();
    else Log().SetDetailed();
    level_ = static_cast<LOG_Level>(level);
    // Reports the level after LogForce was applied, which may differ from the caller's value.
    Trace().Set("Log", level);
  });
}

HRESULT CHubObj::get_MsgEventsEnabled(VARIANT_BOOL* value) {
  return Member("get_MsgEventsEnabled", Kind::DesignGet, [&] {
    *value = hub_->MsgEventsEnabled() ? VARIANT_TRUE : VARIANT_FALSE;
    // VARIANT_TRUE is -1, not 1, so VARIANT_BOOL values in these members are compared with 0 to
    // get a bool.
    Trace().Get("MsgEventsEnabled", *value != 0);
  });
}

HRESULT CHubObj::put_MsgEventsEnabled(VARIANT_BOOL value) {
  return Member("put_MsgEventsEnabled", Kind::PropPut, [&] {
    Trace().Set("MsgEventsEnabled", value != 0);
    // The window side is switched only in run mode, and before the flag. The flag itself is set in
    // either mode, so a value put at design time is still kept by the engine.
    if (RunMode()) hub_->SetMsgEventsWindow(value != 0);
    hub_->SetMsgEventsEnabled(value != 0);
  });
}

// Reads the sender from the engine's last message; the getter neither waits for a message nor
// takes one from the queue. get_MsgString reads the text of the same message.
HRESULT CHubObj::get_MsgSender(BSTR* value) {
  return Member("get_MsgSender", Kind::PropGet, [&] {
    *value = com::BstrFromU16(hub_->LastMessage().sender);
    Trace().Get("MsgSender", ToUtf8(hub_->LastMessage().sender));
  });
}

// The property is read-only: the argument is ignored and the empty body changes nothing. The
// outcome is left to Member through ReadOnlyPut, and the entry trace is written before Member is
// called.
HRESULT CHubObj::put_MsgSender(BSTR) {
  Trace().SetEntry("MsgSender");
  return Member("put_MsgSender", Kind::ReadOnlyPut, [] {});
}

HRESULT CHubObj::get_MsgString(BSTR* value) {
  return Member("get_MsgString", Kind::PropGet, [&] {
    *value = com::BstrFromU16(hub_->LastMessage().text);
    Trace().Get("MsgString", ToUtf8(hub_->LastMessage().text));
  });
}

HRESULT CHubObj::put_MsgString(BSTR) {
  Trace().SetEntry("MsgString");
  return Member("put_MsgString", Kind::ReadOnlyPut, [] {});
}

HRESULT CHubObj::get_ErrorPopup(VARIANT_BOOL* value) {
  return Member("get_ErrorPopup", Kind::PropGet, [&] {
    *value = ErrorPopupEnabled() ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Get("ErrorPopup", *value != 0);
  });
}

// The switch belongs to the module, not to this object, so a put here changes what get_ErrorPopup
// returns for the other hub objects too.
HRESULT CHubObj::put_ErrorPopup(VARIANT_BOOL value) {
  return Member("put_ErrorPopup", Kind::PropPut, [&] {
    Trace().Set("ErrorPopup", value != 0);
    SetErrorPopupEnabled(value != 0);
  });
}

// The parameter hides the file's text() helper inside this member, so only u8() can be used on it
// here.
HRESULT CHubObj::DebugLog(BSTR text) {
  return Member("DebugLog", Kind::Method, [&] {
    Trace().Method("DebugLog", {{"LogString", u8(text)}});
    // The caller's string goes in as an argument, not as the format, so a percent sign in it is
    // printed as it stands.
    Log().PrintEnabled("   %s\n", u8(text).c_str());
    Trace().Result("DebugLog");
  });
}

HRESULT CHubObj::GetInstanceCount(LONG* result) {
  return Member("GetInstanceCount", Kind::Method, [&] {
    Trace().Method("GetInstanceCount");
    // Starts at 0, so the caller gets a defined count even if the engine call leaves the variable
    // alone.
    long count = 0;
    hub_->DoGetInstanceCount(&count);
    *result = static_cast<LONG>(count);
    Trace().Result("GetInstanceCount", count);
  });
}

HRESULT CHubObj::MsgGet(VARIANT timeout, LONG* result) {
  return Member("MsgGet", Kind::Method, [&] {
    long t = 0;
    // A refused argument ends the member before the method trace and the engine call, and *result
    // is not written. An omitted timeout becomes 0. The other members with optional arguments
    // follow the same pattern.
    if (!CheckOptionalIntArg(timeout, 0, &t)) return;
    Trace().Method("MsgGet", {{"Timeout", t}});
    long r = 0;
    hub_->DoMsgGet(t, &r);
    *result = static_cast<LONG>(r);
    Trace().Result("MsgGet", r);
  });
}

// Same engine call as PriorityMsgSend with the priority fixed at PRIORITY_NORMAL, so a change to
// sending affects both members.
HRESULT CHubObj::MsgSend(BSTR name, BSTR message) {
  return Member("MsgSend", Kind::Method, [&] {
    Trace().Method("MsgSend", {{"InstanceName", u8(name)}, {"Message", u8(message)}});
    hub_->DoMsgSend(text(name), text(message), PRIORITY_NORMAL);
    Trace().Result("MsgSend");
  });
}

HRESULT CHubObj::PriorityMsgSend(BSTR name, BSTR message, Message_Priority priority) {
  return Member("PriorityMsgSend", Kind::Method, [&] {
    Trace().Method("PriorityMsgSend",
                   {{"InstanceName", u8(name)}, {"Message", u8(message)}, {"Priority", static_cast<long>(priority)}});
    hub_->DoMsgSend(text(name), text(message), priority);
    Trace().Result("PriorityMsgSend");
  });
}

HRESULT CHubObj::SemAbortWait(BSTR name) {
  return Member("SemAbortWait", Kind::Method, [&] {
    Trace().Method("SemAbortWait", {{"SemName", u8(name)}});
    hub_->DoSemAbortWait(text(name));
    Trace().Result("SemAbortWait");
  });
}

HRESULT CHubObj::SemClear(BSTR name) {
  return Member("SemClear", Kind::Method, [&] {
    Trace().Method("SemClear", {{"SemName", u8(name)}});
    hub_->DoSemClear(text(name));
    Trace().Result("SemClear");
  });
}

// Tells the caller through *result whether the semaphore was acquired. The flag starts false, so
// an engine call that does not set it reads as not acquired.
HRESULT CHubObj::SemSetNoWait(BSTR name, VARIANT_BOOL* result) {
  return Member("SemSetNoWait", Kind::Method, [&] {
    Trace().Method("SemSetNoWait", {{"SemName", u8(name)}});
    bool acquired = false;
    hub_->DoSemSetNoWait(text(name), &acquired);
    *result = acquired ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Result("SemSetNoWait", acquired);
  });
}

HRESULT CHubObj::SemSetWait(BSTR name) {
  return Member("SemSetWait", Kind::Method, [&] {
    Trace().Method("SemSetWait", {{"SemName", u8(name)}});
    hub_->DoSemSetWait(text(name));
    Trace().Result("SemSetWait");
  });
}

HRESULT CHubObj::SetName(BSTR name) {
  return Member("SetName", Kind::Method, [&] {
    Trace().Method("SetName", {{"InstanceName", u8(name)}});
    hub_->DoSetName(text(name));
    Trace().Result("SetName");
  });
}

HRESULT CHubObj::VarDim(BSTR name, VARIANT count) {
  return Member("VarDim", Kind::Method, [&] {
    long n = 0;
    // An omitted count means one value, which makes a plain variable the default case.
    if (!CheckOptionalIntArg(count, 1, &n)) return;
    Trace().Method("VarDim", {{"VarName", u8(name)}, {"NrValues", n}});
    hub_->DoVarDim(text(name), n);
    Trace().Result("VarDim");
  });
}

// The result is cleared before Member runs, so each early return, whether for a bad index or an
// engine error, leaves a null BSTR and not an uninitialized pointer. On success the new string is
// handed to the caller, who frees it under the usual BSTR rules.
HRESULT CHubObj::VarGet(BSTR name, VARIANT index, BSTR* result) {
  *result = nullptr;
  return Member("VarGet", Kind::Method, [&] {
    long i = 0;
    // An omitted index becomes 1, the same default as in VarSet, so leaving it out of both calls
    // addresses the same element.
    if (!CheckOptionalIntArg(index, 1, &i)) return;
    Trace().Method("VarGet", {{"VarName", u8(name)}, {"Index", i}});
    std::u16string value;
    hub_->DoVarGet(text(name), i, &value);
    // With an error pending the value is not meaningful: returning here avoids allocating a string
    // for it and skips the result trace.
    if (Errors().Pending()) return;
    *result = com::BstrFromU16(value);
    Trace().Result("VarGet", ToUtf8(value));
  });
}

HRESULT CHubObj::VarSet(BSTR name, BSTR value, VARIANT index) {
  return Member("VarSet", Kind::Method, [&] {
    long i = 0;
    if (!CheckOptionalIntArg(index, 1, &i)) return;
    Trace().Method("VarSet", {{"VarName", u8(name)}, {"Value", u8(value)}, {"Index", i}});
    hub_->DoVarSet(text(name), text(value), i);
    Trace().Result("VarSet");
  });
}

HRESULT CHubObj::StartHubServer(VARIANT port) {
  return Member("StartHubServer", Kind::Method, [&] {
    long p = 0;
    // An omitted port reaches the engine as 0; no port number is chosen at this level.
    if (!CheckOptionalIntArg(port, 0, &p)) return;
    Trace().Method("StartHubServer", {{"HubServerPort", p}});
    hub_->DoStartHubServer(p);
    Trace().Result("StartHubServer");
  });
}

HRESULT CHubObj::StopHubServer() {
  return Member("StopHubServer", Kind::Method, [&] {
    Trace().Method("StopHubServer");
    hub_->DoStopHubServer();
    Trace().Result("StopHubServer");
  });
}

HRESULT CHubObj::HubServerConnect(VARIANT address, VARIANT port) {
  return Member("HubServerConnect", Kind::Method, [&] {
    std::u16string a;
    long p = 0;
    // The address is checked first, and a refused address ends the test, so the port is then not
    // looked at. Omitted arguments become an empty address and port 0, which are passed on to the
    // engine.
    if (!CheckOptionalStringArg(address, {}, &a) || !CheckOptionalIntArg(port, 0, &p)) return;
    Trace().Method("HubServerConnect", {{"HubServerAddr", ToUtf8(a)}, {"HubServerPort", p}});
    // The engine takes the address as a UTF-8 std::string, unlike instance, semaphore and variable
    // names, which stay UTF-16.
    hub_->DoHubServerConnect(ToUtf8(a), p);
    Trace().Result("HubServerConnect");
  });
}

HRESULT CHubObj::HubServerDisconnect() {
  return Member("HubServerDisconnect", Kind::Method, [&] {
    Trace().Method("HubServerDisconnect");
    hub_->DoHubServerDisconnect();
    Trace().Result("HubServerDisconnect");
  });
}

HRESULT CHubObj::HubServerConnectionEvents(VARIANT enabled) {
  return Member("HubServerConnectionEvents", Kind::Method, [&] {
    bool on = false;
    // Omitting the argument counts as false, so a call without arguments turns the connection
    // events off.
    if (!CheckOptionalBoolArg(enabled, false, &on)) return;
    Trace().Method("HubServerConnectionEvents", {{"Enabled", on}});
    hub_->SetConnectionEvents(on);
    Trace().Result("HubServerConnectionEvents");
  });
}

// Only asks the engine for the count; removing the queued messages is left to MsgQueueFlush.
HRESULT CHubObj::MsgQueueCount(LONG* result) {
  return Member("MsgQueueCount", Kind::Method, [&] {
    Trace().Method("MsgQueueCount");
    long count = 0;
    hub_->DoMsgQueueCount(&count);
    *result = static_cast<LONG>(count);
    Trace().Result("MsgQueueCount", count);
  });
}

HRESULT CHubObj::MsgQueueFlush() {
  return Member("MsgQueueFlush", Kind::Method, [&] {
    Trace().Method("MsgQueueFlush");
    hub_->DoMsgQueueFlush();
    Trace().Result("MsgQueueFlush");
  });
}

// Also the way back after a container mode switch, when OnModeSwitch has terminated the engine.
HRESULT CHubObj::Reset() {
  return Member("Reset", Kind::Method, [&] {
    Trace().Method("Reset");
    hub_->DoReset();
    Trace().Result("Reset");
  });
}

}  // namespace hub
