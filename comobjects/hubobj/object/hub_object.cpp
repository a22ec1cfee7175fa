// Construction, destruction, events and the engine's window messages of CHubObj.
#include "hub_object.h"

#include "hub_settings.h"

namespace hub {
namespace {

// The window class and title repeat kHiddenWindowClass and kHiddenWindowTitle in hub_module.h;
// keep both places the same.
const ObjectIdentity kIdentity{
    'N',
    "HubObj",
    "HubObj Object",
    "CHubObj",
    "Halvern Velim(TM) Network Hub Control v9.2.0",
    "HubObjHiddenWindowClass",
    "HalvernHubObjHiddenWindow",
    "HubObj Object Error Popup",
    "Halvern Velim(TM) Network Hub Control",
    ", ",
    u"Halvern.HubObj.9.2",
    &IID_IHubObj,
    "IHubObj",
    &HubObjLib_TypeInfoText,
};

}  // namespace

bool ObjectLog::Wants(int minLevel) { return log_.Usable() && minLevel <= log_.Level(); }

void ObjectLog::Write(int minLevel, const std::string& text) {
  // Levels of 0 and below use the plain Print, 1 PrintEnabled and higher ones PrintDetailed. The
  // text is passed as an argument, so percent signs in it are not taken as formats.
  if (minLevel <= 0) log_.Print("%s", text.c_str());
  else if (minLevel == 1) log_.PrintEnabled("%s", text.c_str());
  else log_.PrintDetailed("%s", text.c_str());
}

CHubObj::CHubObj() : CObjectFramework(kIdentity) {
  Log().SetEnabled();
  ReadHubSettings(&hubLog_);
  // A true result means the framework failed to start: the object then has no engine, which is why
  // the window and mode hooks test hub_.
  if (Errors().Init()) return;
  HubEvents& events = *this;
  hub_ = std::make_unique<NXCommHub>(&hubLog_, Errors(), events, HiddenWindow(), GetInstanceLogSlot(this));
  hub_->InitializeHub();
}

CHubObj::~CHubObj() {
  BeginDestruction();
  // The engine holds the window's handle and references to this object's log, errors and events,
  // so it must go before the window and the members.
  hub_.reset();
  DestroyHiddenWindow();
}

HRESULT CHubObj::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHubObj) {
    *out = static_cast<IHubObj*>(this);
    AddRef();
    return S_OK;
  }
  if (QueryFrameworkInterface(iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CHubObj::Release() {
  // The count is kept in a local because refs_ is gone after the delete.
  ULONG n = refs_.Sub();
  if (n == 0) delete this;
  return n;
}

void CHubObj::OnModeSwitch() {
  if (hub_) hub_->TerminateHub();
}

LRESULT CHubObj::OnOtherWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before the engine exists, or after the destructor has reset it, are
  // dropped.
  if (hub_) hub_->OnHiddenWndUserMsg(message, wParam, lParam);
  return 0;
}

void CHubObj::FireMessageReceived(const std::u16string& text, const std::u16string& sender) {
  const com::Variant args[] = {com::Variant::Str(text), com::Variant::Str(sender)};
  FireEvent(DISPID__IHubObjEvents_MessageReceived, args, 2);
}

void CHubObj::FireSemaphoreAcquired(const std::u16string& name) {
  const com::Variant args[] = {com::Variant::Str(name)};
  FireEvent(DISPID__IHubObjEvents_SemaphoreAcquired, args, 1);
}

void CHubObj::FireConnectionLost() { FireEvent(DISPID__IHubObjEvents_ConnectionLost, nullptr, 0); }

}  // namespace hub

HRESULT HubObj_CreateInstance(REFIID iid, void** out) { return CreateFrameworkObject<hub::CHubObj>(iid, out); }
