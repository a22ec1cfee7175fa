// Helpers of the hub object tests and their peer program: creating the
// object by ProgID, calling it, pumping the thread's messages.
#pragma once
#include "hubobj.h"

#include "com/classreg.h"
#include "com/errorinfo.h"
#include "platform/window.h"

#include <chrono>
#include <string>

namespace hubtest {

inline com::ComPtr<IHubObj> CreateHub() {
  CLSID clsid{};
  com::ComPtr<IHubObj> hub;
  if (CLSIDFromProgID(u"Halvern.HubObj", &clsid) != S_OK) return hub;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IHubObj, hub.PutVoid());
  return hub;
}

inline VARIANT Missing() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

inline VARIANT Int(long n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

// A BSTR for the length of one call.
struct Text {
  explicit Text(const std::u16string& s) : b(com::BstrFromU16(s)) {}
  ~Text() { SysFreeString(b); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return b; }
  BSTR b;
};

inline std::u16string Take(BSTR b) {
  std::u16string s(com::BstrView(b));
  SysFreeString(b);
  return s;
}

// The description of the thread's error information, taken once.
inline std::u16string LastErrorText() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR text = nullptr;
  info->GetDescription(&text);
  info->Release();
  return text ? Take(text) : std::u16string();
}

// Dispatches the thread's messages until 'done' holds or ms pass.
template <class Done>
bool PumpUntil(Done done, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MSG msg;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    else MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

}  // namespace hubtest
