/*
 * Carries the details of a failure beside its HRESULT, in one slot per thread. RaiseError fills a
 * new object through ICreateErrorInfo, puts it in the slot and returns the code it was given.
 * GetErrorInfo hands the object over and empties the slot, so an error is read once and must be
 * fetched on the thread that raised it.
 */
#include "com/errorinfo.h"

#include <string>

namespace {

class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // With two bases the pointer depends on the interface asked for. IUnknown is answered through
    // IErrorInfo from either side, so identity comparisons hold.
    if (iid == IID_IUnknown || iid == IID_IErrorInfo)
      *out = static_cast<IErrorInfo*>(this);
    else if (iid == IID_ICreateErrorInfo)
      *out = static_cast<ICreateErrorInfo*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }

  HRESULT GetGUID(GUID* out) override { return Put(out, guid_); }
  HRESULT GetSource(BSTR* out) override { return Text(out, source_); }
  HRESULT GetDescription(BSTR* out) override { return Text(out, description_); }
  HRESULT GetHelpFile(BSTR* out) override { return Text(out, helpFile_); }
  HRESULT GetHelpContext(DWORD* out) override { return Put(out, helpContext_); }

  HRESULT SetGUID(REFGUID g) override { guid_ = g; return S_OK; }
  HRESULT SetSource(LPCOLESTR s) override { return Assign(source_, s); }
  HRESULT SetDescription(LPCOLESTR s) override { return Assign(description_, s); }
  HRESULT SetHelpFile(LPCOLESTR s) override { return Assign(helpFile_, s); }
  HRESULT SetHelpContext(DWORD c) override { helpContext_ = c; return S_OK; }

 private:
  ~ErrorInfo() = default;

  template <class T>
  static HRESULT Put(T* out, const T& v) {
    if (!out) return E_POINTER;
    *out = v;
    return S_OK;
  }
  // Each call allocates a new string, which the caller frees with SysFreeString.
  static HRESULT Text(BSTR* out, const std::u16string& s) {
    if (!out) return E_POINTER;
    *out = com::BstrFromU16(s);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT Assign(std::u16string& to, LPCOLESTR s) {
    // A null text clears the field.
    to = s ? s : u"";
    return S_OK;
  }

  com::RefCount refs_;
  GUID guid_ = GUID_NULL;
  std::u16string source_, description_, helpFile_;
  DWORD helpContext_ = 0;
};

// The thread's pending error info; released when the thread ends.
struct ThreadSlot {
  // The slot owns one reference.
  IErrorInfo* info = nullptr;
  ~ThreadSlot() {
    if (info) info->Release();
  }
};
thread_local ThreadSlot tSlot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  if (!out) return E_POINTER;
  *out = new ErrorInfo;
  return S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
  // The new reference is taken before the old one is dropped, so setting the object that is
  // already there does not destroy it.
  if (info) info->AddRef();
  IErrorInfo* old = tSlot.info;
  tSlot.info = info;
  if (old) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** out) {
  if (!out) return E_POINTER;
  *out = tSlot.info;
  // The slot's reference passes to the caller, which is why there is no AddRef and why the caller
  // must release it.
  tSlot.info = nullptr;
  return *out ? S_OK : S_FALSE;
}

namespace com {

HRESULT RaiseError(HRESULT hr, REFIID iid, std::u16string_view source,
                   std::u16string_view description) {
  ICreateErrorInfo* create = nullptr;
  // The original code is returned even when no details can be attached, so the real failure is not
  // masked.
  if (FAILED(CreateErrorInfo(&create))) return hr;
  // The setters read up to a terminator, which a view may lack.
  std::u16string s(source), d(description);
  create->SetGUID(iid);
  create->SetSource(s.c_str());
  create->SetDescription(d.c_str());
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    // The slot keeps its own reference, so both local ones are given up.
    info->Release();
  }
  create->Release();
  return hr;
}

}  // namespace com
