// Late-bound calls by member number (DISPID). Arguments arrive in reverse
// order (the last argument first), named arguments first of all; an omitted
// optional argument is a VT_ERROR variant holding DISP_E_PARAMNOTFOUND.
//
// Objects built from a description file get their IDispatch from generated
// member tables (DispTable) run by DispGetIDsOfNames/DispInvoke below.
#pragma once
#include "com/variant.h"

using DISPID = LONG;
using MEMBERID = DISPID;

constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) = 0;
  // Member name first, then parameter names (for named arguments). Names are
  // matched without regard to case; unknown ones get DISPID_UNKNOWN and the
  // call returns DISP_E_UNKNOWNNAME.
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excep, UINT* argErr) = 0;
};

namespace com {

// One parameter of a member. 'defaultValue' (text, converted to vt) is used
// when an optional parameter is omitted; without one an omitted VT_VARIANT
// parameter arrives as VT_ERROR/DISP_E_PARAMNOTFOUND.
struct DispParam {
  const char16_t* name;
  VARTYPE vt;
  bool optional;
  const char16_t* defaultValue;
};

// Receives the arguments in declaration order, each already of its declared
// type (a property put's value last); writes the result variant.
using DispThunk = HRESULT (*)(void* self, VARIANT* args, VARIANT* result);

struct DispMember {
  const char16_t* name;
  DISPID id;
  WORD kind;   // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  VARTYPE resultVt;
  const DispParam* params;
  UINT paramCount;
  DispThunk thunk;
};

struct DispTable {
  const DispMember* members;
  UINT count;
};

// An object that reports an optional argument of the wrong type as its own
// error (with error info) rather than as DISP_E_TYPEMISMATCH.
class OptionalArgReporter {
 public:
  // Called instead of the member; returns the member's failure.
  virtual HRESULT OptionalArgTypeError(const char16_t* member, VARTYPE declared) = 0;

 protected:
  ~OptionalArgReporter() = default;
};

HRESULT DispGetIDsOfNames(const DispTable& table, LPOLESTR* names, UINT count, DISPID* ids);
// A member that fails gives DISP_E_EXCEPTION with 'excep' filled from the
// thread's error info (scode = the member's result); without 'excep' the
// member's own result comes back. An optional argument that does not convert
// goes to 'reporter' when there is one, and fails as the member would.
HRESULT DispInvoke(const DispTable& table, void* self, DISPID id, WORD flags,
                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* argErr,
                   OptionalArgReporter* reporter = nullptr);

void ClearExcepInfo(EXCEPINFO* e);

// Caller side: calls a member by name. Arguments in natural order (first
// first); they are reversed for the call.
HRESULT CallByName(IDispatch* d, std::u16string_view name, WORD flags, VARIANT* args,
                   UINT count, VARIANT* result, EXCEPINFO* excep = nullptr);

}  // namespace com
