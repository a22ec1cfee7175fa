/*
 * Talks to the simulated-phone control through COM automation. Create obtains the control's
 * IDispatch, finds its event connection point and subscribes a Sink, which turns event numbers
 * into PhoneEvents calls. Requests go the other way: the helpers pack a value into a Variant and
 * pass it to Invoke with the member's DISPID. The sink keeps only a plain reference to the
 * PhoneEvents object, which must therefore outlive the subscription.
 */
#include "simback_ctl.h"

#include "com/classreg.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "simback.h"

namespace {

constexpr char16_t kSimBackProgId[] = u"Halvern.SimBack.9.2";
constexpr char kSimBackLibrary[] = "SimBack.DLL";

// The control's class factory: through the class registry when the control
// is registered there, else straight from the library the installation
// ships beside the program (a build tree registers nothing).
HRESULT CreateControl(IDispatch** out) {
  CLSID clsid = CLSID_SimBack;
  CLSIDFromProgID(kSimBackProgId, &clsid);
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(out));
  if (SUCCEEDED(hr)) return hr;
  DllGetClassObjectFn getClass = nullptr;
  BindProc(LoadLibrary(kSimBackLibrary), "DllGetClassObject", getClass);
  // When the library or its factory cannot be had, 'hr' still holds the CoCreateInstance error,
  // and that is the one returned.
  if (!getClass) return hr;
  com::ComPtr<IClassFactory> factory;
  if (FAILED(getClass(CLSID_SimBack, IID_IClassFactory, factory.PutVoid()))) return hr;
  return factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(out));
}

// The event's first argument as UTF-8. Automation passes arguments in reverse, so the first is the
// last element: with two arguments it is rgvarg[1]. A missing argument, or one that cannot be
// converted to text, gives an empty string.
std::string ArgText(const DISPPARAMS* params) {
  if (!params || params->cArgs < 1) return {};
  com::Variant text;
  if (FAILED(VariantChangeType(&text, &params->rgvarg[params->cArgs - 1], 0, VT_BSTR))) return {};
  return com::BstrToUtf8(text.bstrVal);
}

}  // namespace

// Receives the control's events and hands them to the phone.
class CSimBackCtl::Sink final : public IDispatch {
 public:
  explicit Sink(PhoneEvents& events) : events_(events) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // A connection point may ask for the event interface by its own id. Since that interface is
    // called through IDispatch alone, the same pointer answers all three ids.
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__ISimBackEvents) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    ULONG n = refs_.Sub();
    // The destructor is private, so a sink ends here, with its last reference, and cannot be
    // deleted from outside.
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    switch (static_cast<PhoneEvent>(id)) {
      case PhoneEvent::AppStart: events_.OnAppStart(); return S_OK;
      case PhoneEvent::AppStop: events_.OnAppStop(); return S_OK;
      case PhoneEvent::DigBufChanged: events_.OnDigBufChanged(ArgText(params)); return S_OK;
      case PhoneEvent::DoCPA: events_.OnDoCPA(); return S_OK;
      case PhoneEvent::OffHook: events_.OnOffHook(); return S_OK;
      case PhoneEvent::OnHook: events_.OnOnHook(); return S_OK;
    }
    // An id outside the six events matches no case and is refused here.
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  ~Sink() = default;
  PhoneEvents& events_;
  com::RefCount refs_;
};

std::unique_ptr<CSimBackCtl> CSimBackCtl::Create(PhoneEvents& events, std::string* error) {
  std::unique_ptr<CSimBackCtl> ctl(new CSimBackCtl());
  // Each later step runs only if the one before it succeeded, so 'hr' keeps the first failure for
  // 'error', and 'ctl' releases what was obtained until then.
  HRESULT hr = CreateControl(ctl->control_.Put());
  com::ComPtr<IConnectionPointContainer> points;
  if (SUCCEEDED(hr)) hr = ctl->control_->QueryInterface(IID_IConnectionPointContainer, points.PutVoid());
  if (SUCCEEDED(hr)) hr = points->FindConnectionPoint(DIID__ISimBackEvents, ctl->point_.Put());
  if (SUCCEEDED(hr)) {
    auto sink = com::ComPtr<Sink>::Attach(new Sink(events));
    // The connection point keeps its own reference to the sink, so the sink lives on after this
    // local pointer goes, until Unadvise.
    hr = ctl->point_->Advise(sink.Get(), &ctl->cookie_);
  }
  if (SUCCEEDED(hr)) return ctl;
  if (error) *error = plat::Format("0x%08X", static_cast<unsigned>(hr));
  return nullptr;
}

CSimBackCtl::~CSimBackCtl() {
  // A failed Create ends here too, perhaps before anything was subscribed, so both are checked
  // first.
  if (point_ && cookie_) point_->Unadvise(cookie_);
}

HRESULT CSimBackCtl::Invoke(DISPID id, WORD flags, VARIANT* args, UINT count, VARIANT* result) {
  // Automation requires the new value of a property put to be named DISPID_PROPERTYPUT; gets and
  // method calls pass no named argument.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{args, flags == DISPATCH_PROPERTYPUT ? &putId : nullptr, count,
                    flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  return control_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

std::string CSimBackCtl::GetText(DISPID id) {
  com::Variant value;
  // A failed read gives the same result as an empty property.
  if (FAILED(Invoke(id, DISPATCH_PROPERTYGET, nullptr, 0, &value))) return {};
  return plat::U16ToUtf8(value.Text());
}

void CSimBackCtl::SetText(DISPID id, const std::string& text) {
  com::Variant value = com::Variant::Utf8(text);
  Invoke(id, DISPATCH_PROPERTYPUT, &value, 1, nullptr);
}

void CSimBackCtl::SetLong(DISPID id, long value) {
  com::Variant v = com::Variant::I4(static_cast<LONG>(value));
  Invoke(id, DISPATCH_PROPERTYPUT, &v, 1, nullptr);
}

bool CSimBackCtl::GetbAppRunning() {
  com::Variant value;
  // The type is checked before boolVal is read, so a failed call or an answer of another type
  // counts as not running.
  return SUCCEEDED(Invoke(kbAppRunning, DISPATCH_PROPERTYGET, nullptr, 0, &value)) && value.vt == VT_BOOL &&
         value.boolVal != VARIANT_FALSE;
}

void CSimBackCtl::SendDigit(long digit) {
  com::Variant v = com::Variant::I4(static_cast<LONG>(digit));
  Invoke(kSendDigit, DISPATCH_METHOD, &v, 1, nullptr);
}
