// Construction, the hidden window, events and the member frame of CHubObj.
#include "hub_object.h"

#include "hub_messages.h"
#include "hub_module.h"
#include "hub_utf8.h"

#include "com/classreg.h"
#include "platform/text.h"

#include <cstdio>
#include <new>

namespace hub {
namespace {

constexpr UINT kMsgEnsureInit = 1025;
constexpr UINT kMsgFireEvent = 1026;
constexpr char16_t kProgId[] = u"Halvern.HubObj.9.2";
constexpr char kProductText[] = "Halvern Velim(TM) Network Hub Control";

const ObjectErrorInfo kErrorInfo{&IID_IHubObj, kProgId, CseName, "HubObj Object Error Popup", kProductText};

}  // namespace

bool ObjectLog::Wants(int minLevel) { return log_.Usable() && minLevel <= log_.Level(); }

void ObjectLog::Write(int minLevel, const std::string& text) {
  if (minLevel <= 0) log_.Print("%s", text.c_str());
  else if (minLevel == 1) log_.PrintEnabled("%s", text.c_str());
  else log_.PrintDetailed("%s", text.c_str());
}

CHubObj::CHubObj() : errors_(log_, kErrorInfo) {
  char name[32];
  std::snprintf(name, sizeof name, "P%03dT%03d %c[i%02d]", GetProcessLogSlot(), GetThreadLogSlot(), 'N',
                GetInstanceLogSlot(this));
  log_.SetName(name);
  log_.SetEnabled();
  ReadHubSettings(&hubLog_);
  std::string path = com::ModulePathOf(&kErrorInfo);
  log_.Print("HubObj Object %s loaded from %s\n", BuildStamp().c_str(),
             path.empty() ? "[GetModuleFileName failed]" : path.c_str());
  log_.Print("Halvern Velim(TM) Network Hub Control v9.2.0\n");
  window_ = CreateObjectWindow(this);
  if (!window_) {
    errors_.SetInit(CSE_CREATEHIDDENWINDOWFAILED);
    log_.Print("CreateWindow HubObjHiddenWindowClass failed, GetLastError=0x%lx\n", 0ul);
    return;
  }
  PostMessage(window_, kMsgEnsureInit, 0, 0);
  HubEvents& events = *this;
  hub_ = std::make_unique<NXCommHub>(&hubLog_, errors_, events, window_, GetInstanceLogSlot(this));
  hub_->InitializeHub();
}

CHubObj::~CHubObj() {
  log_.PrintDetailed("Terminate() (destructor)\n");
  hub_.reset();
  if (window_) DestroyObjectWindow(window_);
  log_.PrintDetailed("Instance 0x%lx of HubObj Object unloaded\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)));
  events_.UnadviseAll();
}

HRESULT CHubObj::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHubObj)
    *out = static_cast<IHubObj*>(this);
  else if (iid == IID_IConnectionPointContainer)
    *out = static_cast<IConnectionPointContainer*>(this);
  else if (iid == IID_ISupportErrorInfo)
    *out = static_cast<ISupportErrorInfo*>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CHubObj::Release() {
  ULONG n = refs_.Sub();
  if (n == 0) delete this;
  return n;
}

HRESULT CHubObj::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  com::ConnectionPoint* points[] = {&events_};
  return com::FindConnectionPointIn(points, 1, iid, out);
}

HRESULT CHubObj::InterfaceSupportsErrorInfo(REFIID iid) { return iid == IID_IHubObj ? S_OK : S_FALSE; }

void CHubObj::EnsureInit() {
  if (initDone_) return;
  initDone_ = true;
  if (FirstObjectOfModule()) ModuleLogFile().PrintEnabled("\t\t    Module run mode init\n");
  log_.PrintEnabled("Run mode init\n");
}

LRESULT CHubObj::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgEnsureInit) {
    EnsureInit();
  } else if (message == kMsgFireEvent) {
    log_.Print("@E Internal error: OnHiddenWndFireEventMsg, DispId=%d\n", static_cast<int>(lParam));
  } else if (hub_) {
    hub_->OnHiddenWndUserMsg(message, wParam, lParam);
  }
  return 0;
}

void CHubObj::FireMessageReceived(const std::u16string& text, const std::u16string& sender) {
  log_.PrintEnabled("@V MessageReceived(%s, %s)\n", ToUtf8(text).c_str(), ToUtf8(sender).c_str());
  BSTR t = com::BstrFromU16(text), s = com::BstrFromU16(sender);
  HRESULT hr = _IHubObjEventsFire::MessageReceived(events_, t, s);
  SysFreeString(t);
  SysFreeString(s);
  if (FAILED(hr)) log_.Print("@E Fire_MessageReceived() failed, HRESULT=0x%lx\n", static_cast<unsigned long>(hr));
}

void CHubObj::FireSemaphoreAcquired(const std::u16string& name) {
  log_.PrintEnabled("@V SemaphoreAcquired(%s)\n", ToUtf8(name).c_str());
  BSTR n = com::BstrFromU16(name);
  HRESULT hr = _IHubObjEventsFire::SemaphoreAcquired(events_, n);
  SysFreeString(n);
  if (FAILED(hr)) log_.Print("@E Fire_SemaphoreAcquired() failed, HRESULT=0x%lx\n", static_cast<unsigned long>(hr));
}

void CHubObj::FireConnectionLost() {
  log_.PrintEnabled("@V ConnectionLost()\n");
  HRESULT hr = _IHubObjEventsFire::ConnectionLost(events_);
  if (FAILED(hr)) log_.Print("@E Fire_ConnectionLost() failed, HRESULT=0x%lx\n", static_cast<unsigned long>(hr));
}

bool CHubObj::OptionalInt(const VARIANT& v, long def, long* out) {
  if (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) {
    *out = def;
    return true;
  }
  com::Variant converted;
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_I4))) {
    errors_.Set(CSE_OPTTYPE, "The value passed into an optional integer argument is not a integer.");
    return false;
  }
  *out = converted.lVal;
  return true;
}

bool CHubObj::OptionalBool(const VARIANT& v, bool def, bool* out) {
  if (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) {
    *out = def;
    return true;
  }
  com::Variant converted;
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_BOOL))) {
    errors_.Set(CSE_OPTTYPE, "The value passed into an optional boolean argument is not a boolean.");
    return false;
  }
  *out = converted.boolVal != 0;
  return true;
}

bool CHubObj::OptionalString(const VARIANT& v, const std::u16string& def, std::u16string* out) {
  if (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) {
    *out = def;
    return true;
  }
  com::Variant converted;
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_BSTR))) {
    errors_.Set(CSE_OPTTYPE, "The value passed into an optional string argument is not a string.");
    return false;
  }
  *out = std::u16string(com::BstrView(converted.bstrVal));
  return true;
}

}  // namespace hub

HRESULT HubObj_CreateInstance(REFIID iid, void** out) {
  auto* object = new (std::nothrow) hub::CHubObj;
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}
