// The frame of a small automation control with one dual interface: its
// identity, its reference count, and failures that leave error information
// (source: the control's ProgID) and return DISP_E_EXCEPTION.
#pragma once
#include <new>
#include <string>
#include <string_view>

#include "com/dispatch.h"
#include "com/errorinfo.h"
#include "com/hresult.h"

namespace controlbase {

// Dispatch: the generated <Interface>Dispatch; Iid: the interface's IID;
// Derived: the control class, which provides static kProgId.
template <class Derived, class Dispatch, const IID& Iid>
class SimpleControl : public Dispatch, public ISupportErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Iid)
      *out = static_cast<Dispatch*>(this);
    else if (iid == IID_ISupportErrorInfo)
      *out = static_cast<ISupportErrorInfo*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    const ULONG n = refs_.Sub();
    if (n == 0) delete static_cast<Derived*>(this);
    return n;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == Iid ? S_OK : S_FALSE; }

  static HRESULT Create(REFIID iid, void** out) {
    auto* c = new (std::nothrow) Derived;
    if (!c) return E_OUTOFMEMORY;
    const HRESULT hr = c->QueryInterface(iid, out);
    c->Release();
    return hr;
  }

 protected:
  virtual ~SimpleControl() = default;

  static HRESULT Fail(std::u16string_view message) {
    return com::RaiseError(DISP_E_EXCEPTION, Iid, Derived::kProgId, message);
  }
  static HRESULT Fail(std::string_view message) {
    return Fail(std::u16string(message.begin(), message.end()));
  }
  template <class T, class V>
  static HRESULT Out(T* to, V value) {
    if (!to) return E_POINTER;
    *to = static_cast<T>(value);
    return S_OK;
  }

 private:
  com::RefCount refs_;
};

}  // namespace controlbase
