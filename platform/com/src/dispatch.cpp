// The table-driven IDispatch of generated objects.
#include "com/dispatch.h"

#include "com/errorinfo.h"
#include "platform/text.h"

#include <algorithm>
#include <vector>

namespace com {
namespace {

bool SameName(const char16_t* a, const char16_t* b) {
  return plat::U16ICompare(a, b) == 0;
}

// A property's getter and setter share one id, so the kind is needed to tell them apart.
const DispMember* FindMember(const DispTable& t, DISPID id, WORD kind) {
  for (UINT i = 0; i < t.count; ++i)
    if (t.members[i].id == id && t.members[i].kind == kind) return &t.members[i];
  return nullptr;
}

// A method call may also read a property, and a property read may also
// reach a method of the same number; puts only reach puts.
const DispMember* Resolve(const DispTable& t, DISPID id, WORD flags) {
  // Both put flavours lead to the same setter entry.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
    return FindMember(t, id, DISPATCH_PROPERTYPUT);
  const DispMember* m = nullptr;
  // With both flags set the getter is tried first, then the method. A bare PROPERTYGET stops at
  // the getter, while a bare METHOD tries the method and falls back to the getter.
  if (flags & DISPATCH_PROPERTYGET) m = FindMember(t, id, DISPATCH_PROPERTYGET);
  if (!m && (flags & DISPATCH_METHOD)) m = FindMember(t, id, DISPATCH_METHOD);
  if (!m && (flags & DISPATCH_METHOD)) m = FindMember(t, id, DISPATCH_PROPERTYGET);
  return m;
}

// An argument counts as missing if nothing was placed or if the caller passed the
// DISP_E_PARAMNOTFOUND marker, directly or through one by-reference variant.
bool IsMissing(const VARIANT* v) {
  if (v && v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
  return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

struct Slot {
  const VARIANT* arg = nullptr;
  UINT index = 0;   // position in rgvarg, for argErr
};

// Places positional and named arguments into declaration-order slots.
HRESULT Place(const DispMember& m, const DISPPARAMS& p, std::vector<Slot>& slots, UINT* argErr) {
  bool put = m.kind == DISPATCH_PROPERTYPUT;
  // In rgvarg the named arguments come first, then the positional ones from last to first.
  // DispInvoke has already checked that cNamedArgs does not exceed cArgs, which keeps this
  // unsigned subtraction from wrapping.
  UINT positional = p.cArgs - p.cNamedArgs;
  // A put keeps its last parameter for the new value: with two parameters, slot 0 is the index and
  // slot 1 the value. For other kinds this is simply the number of slots, and so the upper limit
  // in the checks below.
  UINT valueSlot = put ? m.paramCount - 1 : m.paramCount;
  bool namedValue = false;
  for (UINT i = 0; i < p.cNamedArgs; ++i) {
    DISPID named = p.rgdispidNamedArgs[i];
    UINT slot;
    if (named == DISPID_PROPERTYPUT && put) {
      slot = valueSlot;
      namedValue = true;
    } else if (named >= 0 && static_cast<UINT>(named) < valueSlot) {
      slot = static_cast<UINT>(named);
    } else {
      if (argErr) *argErr = i;
      return DISP_E_PARAMNOTFOUND;
    }
    // Two names for the same parameter are refused, so a later argument never silently replaces an
    // earlier one.
    if (slots[slot].arg) {
      if (argErr) *argErr = i;
      return DISP_E_PARAMNOTFOUND;
    }
    slots[slot] = {&p.rgvarg[i], i};
  }
  // Without a named value, a put takes its value from the last positional
  // argument.
  UINT indexArgs = (put && !namedValue) ? positional - (positional > 0) : positional;
  if (put && !namedValue && positional == 0) return DISP_E_PARAMNOTOPTIONAL;
  if (indexArgs > valueSlot) return DISP_E_BADPARAMCOUNT;
  for (UINT k = 0; k < indexArgs; ++k) {
    // Undoes the reversed order: for f(a, b, c) rgvarg is {c, b, a}, so k = 0 reads index 2 and
    // finds a.
    UINT at = p.cArgs - 1 - k;
    if (slots[k].arg) {
      if (argErr) *argErr = at;
      return DISP_E_PARAMNOTFOUND;
    }
    slots[k] = {&p.rgvarg[at], at};
  }
  // The last positional argument in source order lies right after the named ones. For Item(3) = 7
  // passed without names, rgvarg is {7, 3}: the loop puts 3 in slot 0, and this line puts 7 in
  // slot 1.
  if (put && !namedValue) slots[valueSlot] = {&p.rgvarg[p.cNamedArgs], p.cNamedArgs};
  return S_OK;
}

HRESULT Coerce(const DispParam& param, const Slot& slot, bool countShort, VARIANT& out,
               UINT* argErr) {
  if (IsMissing(slot.arg)) {
    // An empty slot in a call without named arguments means that too few were passed, hence the
    // count error. An explicit missing marker, or a call with names, gets DISP_E_PARAMNOTOPTIONAL.
    if (!param.optional)
      return (!slot.arg && countShort) ? DISP_E_BADPARAMCOUNT : DISP_E_PARAMNOTOPTIONAL;
    if (param.defaultValue) {
      // Defaults are stored as text and converted like an argument: "5" for a VT_I4 parameter
      // arrives as the number 5.
      VARIANT text;
      VariantInit(&text);
      text.vt = VT_BSTR;
      text.bstrVal = SysAllocString(param.defaultValue);
      HRESULT hr = param.vt == VT_VARIANT ? VariantCopy(&out, &text)
                                          : VariantChangeType(&out, &text, 0, param.vt);
      VariantClear(&text);
      return hr;
    }
    // Without a default the thunk receives the standard missing marker and must test for it.
    out.vt = VT_ERROR;
    out.scode = DISP_E_PARAMNOTFOUND;
    return S_OK;
  }
  // By-reference arguments are followed here, so a VT_VARIANT parameter receives a value of its
  // own and not a pointer into the caller's data.
  HRESULT hr = param.vt == VT_VARIANT ? VariantCopyInd(&out, slot.arg)
                                      : VariantChangeType(&out, slot.arg, 0, param.vt);
  if (FAILED(hr)) {
    // The index is the position in rgvarg, not the parameter number, as argErr requires.
    if (argErr) *argErr = slot.index;
    return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Takes the error info off the thread, so it cannot be read again afterwards. The strings now
// belong to the caller, who frees them with ClearExcepInfo. With no info pending, only scode is
// set.
void FillFromErrorInfo(HRESULT hr, EXCEPINFO* e) {
  *e = EXCEPINFO{};
  e->scode = hr;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return;
  info->GetSource(&e->bstrSource);
  info->GetDescription(&e->bstrDescription);
  info->GetHelpFile(&e->bstrHelpFile);
  info->GetHelpContext(&e->dwHelpContext);
  info->Release();
}

}  // namespace

HRESULT DispGetIDsOfNames(const DispTable& table, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i)
    if (!names[i]) return E_INVALIDARG;
  const DispMember* found = nullptr;
  for (UINT i = 0; i < table.count && !found; ++i)
    if (SameName(table.members[i].name, names[0])) found = &table.members[i];
  // Filled before the lookup, so the caller can see which names stayed unknown when the call
  // fails.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!found) return DISP_E_UNKNOWNNAME;
  ids[0] = found->id;
  HRESULT hr = S_OK;
  for (UINT n = 1; n < count; ++n) {
    for (UINT k = 0; k < found->paramCount; ++k)
      if (found->params[k].name && SameName(found->params[k].name, names[n]))
        ids[n] = static_cast<DISPID>(k);
    if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispInvoke(const DispTable& table, void* self, DISPID id, WORD flags,
                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* argErr,
                   OptionalArgReporter* reporter) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  DISPPARAMS& p = params ? *params : none;
  if (p.cNamedArgs > p.cArgs || (p.cArgs && !p.rgvarg) || (p.cNamedArgs && !p.rgdispidNamedArgs))
    return E_INVALIDARG;
  const DispMember* m = Resolve(table, id, flags);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  std::vector<Slot> slots(m->paramCount);
  HRESULT hr = Place(*m, p, slots, argErr);
  if (FAILED(hr)) return hr;
  bool countShort = p.cNamedArgs == 0;
  std::vector<VARIANT> args(m->paramCount);
  // All are initialised before any conversion, because the loop below may stop early and the
  // cleanup clears the whole vector.
  for (VARIANT& a : args) VariantInit(&a);
  const DispParam* mistyped = nullptr;
  for (UINT k = 0; k < m->paramCount && SUCCEEDED(hr); ++k) {
    hr = Coerce(m->params[k], slots[k], countShort, args[k], argErr);
    // Only a value that was really supplied for an optional parameter, and did not convert, is
    // left to the reporter.
    if (FAILED(hr) && m->params[k].optional && !IsMissing(slots[k].arg)) mistyped = &m->params[k];
  }
  VARIANT ret;
  VariantInit(&ret);
  const bool reported = mistyped && reporter;
  if (SUCCEEDED(hr) || reported) {
    // Error info left from an earlier call must not describe this one.
    SetErrorInfo(0, nullptr);
    // The reporter replaces the thunk, and its result becomes the result of the call. The thunk
    // runs only when all arguments were converted.
    hr = reported ? reporter->OptionalArgTypeError(m->name, mistyped->vt) : m->thunk(self, args.data(), &ret);
    // Without an excep the member's own code is returned, and the error info stays on the thread
    // for the caller to fetch.
    if (FAILED(hr) && excep) {
      FillFromErrorInfo(hr, excep);
      hr = DISP_E_EXCEPTION;
    }
  }
  for (VARIANT& a : args) VariantClear(&a);
  // The plain copy moves ownership of ret to the caller, so it is cleared only when it is not
  // handed over.
  if (SUCCEEDED(hr) && result)
    *result = ret;
  else
    VariantClear(&ret);
  return hr;
}

void ClearExcepInfo(EXCEPINFO* e) {
  SysFreeString(e->bstrSource);
  SysFreeString(e->bstrDescription);
  SysFreeString(e->bstrHelpFile);
  *e = EXCEPINFO{};
}

HRESULT CallByName(IDispatch* d, std::u16string_view name, WORD flags, VARIANT* args,
                   UINT count, VARIANT* result, EXCEPINFO* excep) {
  if (!d) return E_POINTER;
  // GetIDsOfNames takes a writable, null-terminated string, which a view does not promise.
  std::u16string n(name);
  LPOLESTR names[1] = {n.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  // The arguments come in source order and are reversed for DISPPARAMS. The copies are shallow and
  // are not cleared here, so the caller still owns the contents.
  std::vector<VARIANT> rev(args, args + count);
  std::reverse(rev.begin(), rev.end());
  DISPID putId = DISPID_PROPERTYPUT;
  bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  // For a put the value is the last argument, so after the reversal it is at index 0, where the
  // single named id DISPID_PROPERTYPUT applies to it.
  DISPPARAMS p{rev.data(), put ? &putId : nullptr, count, put && count ? 1u : 0u};
  return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, result, excep, nullptr);
}

}  // namespace com
