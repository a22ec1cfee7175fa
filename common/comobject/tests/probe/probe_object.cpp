/*
 * Implements a small object on the framework whose members each set off one framework behaviour
 * for the tests. Their bodies run as lambdas handed to Member with a name and a kind, and Member
 * supplies the result the caller sees. A body reports failure by setting an error, by returning
 * after a failed argument check, or by throwing. The start hooks only count their calls.
 */
#include "probe_object.h"

#include "platform/text.h"

#include <new>
#include <stdexcept>

namespace {

using Kind = CObjectFramework::MemberKind;

const ObjectIdentity kProbeIdentity{
    'P', "ProbeObj", "Probe Object", "CProbeObj", "Framework probe v1.0", "ProbeObjHiddenWindowClass",
    "QelProbeObjHiddenWindow", "Probe Object Error Popup", "Framework probe", ",", u"Qel.ProbeObj.1",
    &IID_IProbeObj, "IProbeObj", &ProbeObjLib_TypeInfoText,
};

}  // namespace

// Turns on the detailed log level, since tests wait for lines of this object's log.
CProbeObj::CProbeObj() : CObjectFramework(kProbeIdentity) { Log().SetDetailed(); }

HRESULT CProbeObj::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IProbeObj) {
    *out = static_cast<IProbeObj*>(this);
    AddRef();
    return S_OK;
  }
  // Interfaces the probe does not name itself are left to the framework.
  if (QueryFrameworkInterface(iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CProbeObj::Release() {
  // The count is kept in a local because the object may be gone by the time it is returned.
  ULONG n = refs_.Sub();
  if (n == 0) delete this;
  return n;
}

int CProbeObj::RunModeInit() {
  ++runStarts;
  return 0;
}

int CProbeObj::DesignModeInit() {
  ++designStarts;
  return 0;
}

HRESULT CProbeObj::get_Value(LONG* value) {
  return Member("get_Value", Kind::PropGet, [&] { *value = value_; });
}

HRESULT CProbeObj::put_Value(LONG value) {
  return Member("put_Value", Kind::PropPut, [&] { value_ = value; });
}

HRESULT CProbeObj::get_Fixed(LONG* value) {
  return Member("get_Fixed", Kind::DesignGet, [&] { *value = 7; });
}

HRESULT CProbeObj::put_Fixed(LONG) { return Member("put_Fixed", Kind::ReadOnlyPut, [] {}); }

HRESULT CProbeObj::Post(LONG dispid, VARIANT number, VARIANT flag, VARIANT text) {
  return Member("Post", Kind::Method, [&] {
    long n = 0;
    bool f = false;
    std::u16string t;
    // The checks stop at the first argument that fails, and then nothing is posted.
    if (!CheckOptionalIntArg(number, 0, &n) || !CheckOptionalBoolArg(flag, false, &f) ||
        !CheckOptionalStringArg(text, {}, &t))
      return;
    // Without a number the record carries no arguments.
    if (number.vt == VT_ERROR) PostEvent(dispid);
    else PostEvent(dispid, {com::Variant::I4(n), com::Variant::Bool(f), com::Variant::Str(t)});
  });
}

HRESULT CProbeObj::Wait(LONG ms, VARIANT_BOOL* timedOut) {
  return Member("Wait", Kind::Method, [&] {
    bool expired = false;
    PumpMessagesUntil(never_, static_cast<DWORD>(ms), &expired);
    *timedOut = expired ? VARIANT_TRUE : VARIANT_FALSE;
  });
}

HRESULT CProbeObj::Fail(LONG code, BSTR text) {
  // The text is passed through "%s" so that a percent sign in it is not read as a format.
  return Member("Fail", Kind::Method, [&] { Errors().Set(code, "%s", com::BstrToUtf8(text).c_str()); });
}

HRESULT CProbeObj::Optional(VARIANT number, VARIANT flag, VARIANT text, BSTR* shown) {
  return Member("Optional", Kind::Method, [&] {
    long n = 0;
    bool f = false;
    std::u16string t;
    // The defaults 42, true and "none" apply to missing arguments; after a failed check 'shown' is
    // left untouched.
    if (!CheckOptionalIntArg(number, 42, &n) || !CheckOptionalBoolArg(flag, true, &f) ||
        !CheckOptionalStringArg(text, u"none", &t))
      return;
    *shown = com::BstrFromUtf8(std::to_string(n) + (f ? " True " : " False ") + plat::U16ToUtf8(t));
  });
}

HRESULT CProbeObj::Throw(VARIANT_BOOL outOfMemory) {
  return Member("Throw", Kind::Method, [&] {
    if (outOfMemory) throw std::bad_alloc();
    throw std::runtime_error("probe");
  });
}

HRESULT ProbeObj_CreateInstance(REFIID iid, void** out) { return CreateFrameworkObject<CProbeObj>(iid, out); }
