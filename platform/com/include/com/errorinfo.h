// Per-thread error information: an object that fails records a description
// and a source before it returns; the caller picks it up (once) with
// GetErrorInfo. IDispatch turns it into EXCEPINFO (DISP_E_EXCEPTION).
#pragma once
#include "com/unknown.h"
#include "com/bstr.h"
#include <string_view>

inline constexpr IID IID_IErrorInfo{
    0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ICreateErrorInfo{
    0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ISupportErrorInfo{
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* out) = 0;
  virtual HRESULT GetSource(BSTR* out) = 0;
  virtual HRESULT GetDescription(BSTR* out) = 0;
  virtual HRESULT GetHelpFile(BSTR* out) = 0;
  virtual HRESULT GetHelpContext(DWORD* out) = 0;
};

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(REFGUID g) = 0;
  virtual HRESULT SetSource(LPCOLESTR s) = 0;
  virtual HRESULT SetDescription(LPCOLESTR s) = 0;
  virtual HRESULT SetHelpFile(LPCOLESTR s) = 0;
  virtual HRESULT SetHelpContext(DWORD c) = 0;
};

struct ISupportErrorInfo : IUnknown {
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

HRESULT CreateErrorInfo(ICreateErrorInfo** out);
// Replaces the calling thread's error info (null clears it).
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands the thread's error info over and clears it; S_FALSE when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out);

namespace com {
// Records error info (interface iid, source, description) and returns hr, for
// "return RaiseError(...)" at the end of a failing member.
HRESULT RaiseError(HRESULT hr, REFIID iid, std::u16string_view source,
                   std::u16string_view description);
}  // namespace com
