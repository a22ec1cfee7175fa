// The members of IHubObj: argument conversion, entry and result traces, and
// the engine operation behind each.
#include "hub_module.h"
#include "hub_object.h"

#include "hub_utf8.h"
#include "platform/debug.h"

namespace hub {
namespace {

constexpr HRESULT CTL_E_SETNOTSUPPORTED = static_cast<HRESULT>(0x800A017F);

std::u16string text(BSTR b) { return std::u16string(com::BstrView(b)); }
std::string u8(BSTR b) { return ToUtf8(com::BstrView(b)); }
const char* yes(bool b) { return b ? "True" : "False"; }

}  // namespace

HRESULT CHubObj::About() {
  return Member("About", [&] {
    std::string text = "Halvern Velim(TM) Network Hub Control v9.2.0\n" + BuildStamp();
    MessageBox(0, text.c_str(), "About Halvern Velim(TM) Network Hub Control", MB_OK | MB_ICONINFORMATION);
  });
}

HRESULT CHubObj::get_Log(LOG_Level* value) {
  return Member("get_Log", [&] {
    *value = level_;
    log_.PrintEnabled("@P get Log=%ld\n", static_cast<long>(level_));
  });
}

HRESULT CHubObj::put_Log(LOG_Level value) {
  return Member("put_Log", [&] {
    log_.PrintDetailed("@p set Log\n");
    long level = value;
    if (ReadIniYesNo(log_, "Control", "LogForce", true)) level = ::LOG_Detailed;
    if (level == ::LOG_Disabled) log_.SetDisabled();
    else if (level == ::LOG_Enabled) log_.SetEnabled();
    else log_.SetDetailed();
    level_ = static_cast<LOG_Level>(level);
    log_.PrintEnabled("@P set Log=%ld\n", level);
  });
}

HRESULT CHubObj::get_MsgEventsEnabled(VARIANT_BOOL* value) {
  return Member("get_MsgEventsEnabled", [&] {
    *value = hub_->MsgEventsEnabled() ? VARIANT_TRUE : VARIANT_FALSE;
    log_.PrintEnabled("@P get MsgEventsEnabled=%s\n", yes(*value));
  });
}

HRESULT CHubObj::put_MsgEventsEnabled(VARIANT_BOOL value) {
  return Member("put_MsgEventsEnabled", [&] {
    log_.PrintEnabled("@P set MsgEventsEnabled=%s\n", yes(value));
    hub_->SetMsgEventsWindow(value != 0);
    hub_->SetMsgEventsEnabled(value != 0);
  });
}

HRESULT CHubObj::get_MsgSender(BSTR* value) {
  return Member("get_MsgSender", [&] {
    *value = com::BstrFromU16(hub_->LastMessage().sender);
    log_.PrintEnabled("@P get MsgSender=\"%s\"\n", ToUtf8(hub_->LastMessage().sender).c_str());
  });
}

HRESULT CHubObj::put_MsgSender(BSTR) {
  log_.PrintDetailed("@p set MsgSender\n");
  return CTL_E_SETNOTSUPPORTED;
}

HRESULT CHubObj::get_MsgString(BSTR* value) {
  return Member("get_MsgString", [&] {
    *value = com::BstrFromU16(hub_->LastMessage().text);
    log_.PrintEnabled("@P get MsgString=\"%s\"\n", ToUtf8(hub_->LastMessage().text).c_str());
  });
}

HRESULT CHubObj::put_MsgString(BSTR) {
  log_.PrintDetailed("@p set MsgString\n");
  return CTL_E_SETNOTSUPPORTED;
}

HRESULT CHubObj::get_ErrorPopup(VARIANT_BOOL* value) {
  return Member("get_ErrorPopup", [&] {
    *value = ErrorPopupEnabled() ? VARIANT_TRUE : VARIANT_FALSE;
    log_.PrintEnabled("@P get ErrorPopup=%s\n", yes(*value));
  });
}

HRESULT CHubObj::put_ErrorPopup(VARIANT_BOOL value) {
  return Member("put_ErrorPopup", [&] {
    log_.PrintEnabled("@P set ErrorPopup=%s\n", yes(value));
    SetErrorPopupEnabled(value != 0);
  });
}

HRESULT CHubObj::DebugLog(BSTR text) {
  return Member("DebugLog", [&] {
    log_.PrintEnabled("@m DebugLog LogString=\"%s\"\n", u8(text).c_str());
    log_.PrintEnabled("   %s\n", u8(text).c_str());
    log_.PrintEnabled("@M DebugLog()\n");
  });
}

HRESULT CHubObj::GetInstanceCount(LONG* result) {
  return Member("GetInstanceCount", [&] {
    log_.PrintEnabled("@m GetInstanceCount\n");
    long count = 0;
    hub_->DoGetInstanceCount(&count);
    *result = static_cast<LONG>(count);
    log_.PrintEnabled("@M GetInstanceCount()=%ld\n", count);
  });
}

HRESULT CHubObj::MsgGet(VARIANT timeout, LONG* result) {
  return Member("MsgGet", [&] {
    long t = 0;
    if (!OptionalInt(timeout, 0, &t)) return;
    log_.PrintEnabled("@m MsgGet Timeout=%ld\n", t);
    long r = 0;
    hub_->DoMsgGet(t, &r);
    *result = static_cast<LONG>(r);
    log_.PrintEnabled("@M MsgGet()=%ld\n", r);
  });
}

HRESULT CHubObj::MsgSend(BSTR name, BSTR message) {
  return Member("MsgSend", [&] {
    log_.PrintEnabled("@m MsgSend InstanceName=\"%s\" Message=\"%s\"\n", u8(name).c_str(), u8(message).c_str());
    hub_->DoMsgSend(text(name), text(message), PRIORITY_NORMAL);
    log_.PrintEnabled("@M MsgSend()\n");
  });
}

HRESULT CHubObj::PriorityMsgSend(BSTR name, BSTR message, Message_Priority priority) {
  return Member("PriorityMsgSend", [&] {
    log_.PrintEnabled("@m PriorityMsgSend InstanceName=\"%s\" Message=\"%s\" Priority=%ld\n", u8(name).c_str(),
                      u8(message).c_str(), static_cast<long>(priority));
    hub_->DoMsgSend(text(name), text(message), priority);
    log_.PrintEnabled("@M PriorityMsgSend()\n");
  });
}

HRESULT CHubObj::SemAbortWait(BSTR name) {
  return Member("SemAbortWait", [&] {
    log_.PrintEnabled("@m SemAbortWait SemName=\"%s\"\n", u8(name).c_str());
    hub_->DoSemAbortWait(text(name));
    log_.PrintEnabled("@M SemAbortWait()\n");
  });
}

HRESULT CHubObj::SemClear(BSTR name) {
  return Member("SemClear", [&] {
    log_.PrintEnabled("@m SemClear SemName=\"%s\"\n", u8(name).c_str());
    hub_->DoSemClear(text(name));
    log_.PrintEnabled("@M SemClear()\n");
  });
}

HRESULT CHubObj::SemSetNoWait(BSTR name, VARIANT_BOOL* result) {
  return Member("SemSetNoWait", [&] {
    log_.PrintEnabled("@m SemSetNoWait SemName=\"%s\"\n", u8(name).c_str());
    bool acquired = false;
    hub_->DoSemSetNoWait(text(name), &acquired);
    *result = acquired ? VARIANT_TRUE : VARIANT_FALSE;
    log_.PrintEnabled("@M SemSetNoWait()=%s\n", yes(acquired));
  });
}

HRESULT CHubObj::SemSetWait(BSTR name) {
  return Member("SemSetWait", [&] {
    log_.PrintEnabled("@m SemSetWait SemName=\"%s\"\n", u8(name).c_str());
    hub_->DoSemSetWait(text(name));
    log_.PrintEnabled("@M SemSetWait()\n");
  });
}

HRESULT CHubObj::SetName(BSTR name) {
  return Member("SetName", [&] {
    log_.PrintEnabled("@m SetName InstanceName=\"%s\"\n", u8(name).c_str());
    hub_->DoSetName(text(name));
    log_.PrintEnabled("@M SetName()\n");
  });
}

HRESULT CHubObj::VarDim(BSTR name, VARIANT count) {
  return Member("VarDim", [&] {
    long n = 0;
    if (!OptionalInt(count, 1, &n)) return;
    log_.PrintEnabled("@m VarDim VarName=\"%s\" NrValues=%ld\n", u8(name).c_str(), n);
    hub_->DoVarDim(text(name), n);
    log_.PrintEnabled("@M VarDim()\n");
  });
}

HRESULT CHubObj::VarGet(BSTR name, VARIANT index, BSTR* result) {
  *result = nullptr;
  return Member("VarGet", [&] {
    long i = 0;
    if (!OptionalInt(index, 1, &i)) return;
    log_.PrintEnabled("@m VarGet VarName=\"%s\" Index=%ld\n", u8(name).c_str(), i);
    std::u16string value;
    hub_->DoVarGet(text(name), i, &value);
    if (errors_.Pending()) return;
    *result = com::BstrFromU16(value);
    log_.PrintEnabled("@M VarGet()=\"%s\"\n", ToUtf8(value).c_str());
  });
}

HRESULT CHubObj::VarSet(BSTR name, BSTR value, VARIANT index) {
  return Member("VarSet", [&] {
    long i = 0;
    if (!OptionalInt(index, 1, &i)) return;
    log_.PrintEnabled("@m VarSet VarName=\"%s\" Value=\"%s\" Index=%ld\n", u8(name).c_str(), u8(value).c_str(), i);
    hub_->DoVarSet(text(name), text(value), i);
    log_.PrintEnabled("@M VarSet()\n");
  });
}

HRESULT CHubObj::StartHubServer(VARIANT port) {
  return Member("StartHubServer", [&] {
    long p = 0;
    if (!OptionalInt(port, 0, &p)) return;
    log_.PrintEnabled("@m StartHubServer HubServerPort=%ld\n", p);
    hub_->DoStartHubServer(p);
    log_.PrintEnabled("@M StartHubServer()\n");
  });
}

HRESULT CHubObj::StopHubServer() {
  return Member("StopHubServer", [&] {
    log_.PrintEnabled("@m StopHubServer\n");
    hub_->DoStopHubServer();
    log_.PrintEnabled("@M StopHubServer()\n");
  });
}

HRESULT CHubObj::HubServerConnect(VARIANT address, VARIANT port) {
  return Member("HubServerConnect", [&] {
    std::u16string a;
    long p = 0;
    if (!OptionalString(address, {}, &a) || !OptionalInt(port, 0, &p)) return;
    log_.PrintEnabled("@m HubServerConnect HubServerAddr=\"%s\" HubServerPort=%ld\n", ToUtf8(a).c_str(), p);
    hub_->DoHubServerConnect(ToUtf8(a), p);
    log_.PrintEnabled("@M HubServerConnect()\n");
  });
}

HRESULT CHubObj::HubServerDisconnect() {
  return Member("HubServerDisconnect", [&] {
    log_.PrintEnabled("@m HubServerDisconnect\n");
    hub_->DoHubServerDisconnect();
    log_.PrintEnabled("@M HubServerDisconnect()\n");
  });
}

HRESULT CHubObj::HubServerConnectionEvents(VARIANT enabled) {
  return Member("HubServerConnectionEvents", [&] {
    bool on = false;
    if (!OptionalBool(enabled, false, &on)) return;
    log_.PrintEnabled("@m HubServerConnectionEvents Enabled=%s\n", yes(on));
    hub_->SetConnectionEvents(on);
    log_.PrintEnabled("@M HubServerConnectionEvents()\n");
  });
}

HRESULT CHubObj::MsgQueueCount(LONG* result) {
  return Member("MsgQueueCount", [&] {
    log_.PrintEnabled("@m MsgQueueCount\n");
    long count = 0;
    hub_->DoMsgQueueCount(&count);
    *result = static_cast<LONG>(count);
    log_.PrintEnabled("@M MsgQueueCount()=%ld\n", count);
  });
}

HRESULT CHubObj::MsgQueueFlush() {
  return Member("MsgQueueFlush", [&] {
    log_.PrintEnabled("@m MsgQueueFlush\n");
    hub_->DoMsgQueueFlush();
    log_.PrintEnabled("@M MsgQueueFlush()\n");
  });
}

HRESULT CHubObj::Reset() {
  return Member("Reset", [&] {
    log_.PrintEnabled("@m Reset\n");
    hub_->DoReset();
    log_.PrintEnabled("@M Reset()\n");
  });
}

}  // namespace hub
