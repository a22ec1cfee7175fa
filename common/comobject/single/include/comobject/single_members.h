// The members every single-resource object offers, written once over the
// object's generated <Interface>Dispatch and its IID: IUnknown over the
// interface and the framework's interfaces, and the rest each handing over
// to the base's ...Member body. The enum types of the arguments (RES_TYPE,
// LOG_LEVEL, TECH_TYPE, DEV_STATE) are each interface's own, so they are read
// from the interface's own declarations; the vtable and the dispatch tables
// stay the interface's. An object whose member does more overrides it again.
#pragma once
#include "comobject/single_resource.h"

#include <cstddef>
#include <tuple>
#include <type_traits>

namespace single_members {

// Declared without a body, so a type that the specialisation below does not match stops the build
// instead of yielding a wrong argument type.
template <class Member, std::size_t N>
struct ArgOf;
// Splits a pointer to member function into its argument list and picks argument N, counted from 0.
// One pointer level is removed: for GetTechType(LONG, TechType*) argument 1 gives TechType, while
// argument 0 of AssignCompatibleChannel is a plain value and comes out unchanged. An N past the
// last argument does not compile.
template <class C, class R, class... Args, std::size_t N>
struct ArgOf<R (C::*)(Args...), N> {
  using type = std::remove_pointer_t<std::tuple_element_t<N, std::tuple<Args...>>>;
};
// The type of argument N of the interface's member (behind its pointer for an out-value).
template <auto Member, std::size_t N>
using Arg = typename ArgOf<decltype(Member), N>::type;

// An out-value of the interface's type through the base's LONG body; the
// value goes in as it came, as the bodies may read it.
template <class T, class Body>
HRESULT AsLong(T* result, Body&& body) {
  // Decided at compile time: an interface that already uses LONG passes its own pointer straight
  // to the body, and only other types take the detour through a local.
  if constexpr (std::is_same_v<T, LONG>) {
    return body(result);
  } else {
    // Reads the caller's value first, so result must point to an initialised variable.
    // GetTechTypeMember, for one, leaves its out-value alone when the conversion fails: a 7 passed
    // in is copied here, stays 7 in the body and is written back as 7.
    LONG value = static_cast<LONG>(*result);
    // The code is kept in a local because the value has to be copied back before returning, on
    // failure as well as on success.
    const HRESULT hr = body(&value);
    *result = static_cast<T>(value);
    return hr;
  }
}

}  // namespace single_members

// Interface comes first and supplies the vtable; CSingleResourceObject supplies state and bodies.
// The aliases below read the argument types from Interface, so an interface lacking one of those
// members, or ordering its arguments differently, fails here or picks the wrong type.
template <class Interface, const IID& kInterfaceId>
class CSingleResourceMembers : public Interface, public CSingleResourceObject {
  using ResType = single_members::Arg<&Interface::AssignCompatibleChannel, 0>;
  using LogLevel = single_members::Arg<&Interface::SetLogLevel, 0>;
  using TechType = single_members::Arg<&Interface::GetTechType, 1>;
  using DevState = single_members::Arg<&Interface::WaitForStateChange, 1>;
  using StateValue = single_members::Arg<&Interface::GetState, 0>;

 public:
  // The object's own three IIDs all get the same Interface pointer, which keeps the IUnknown
  // identity COM requires. Other IIDs go to the framework, and an unknown one leaves null in out.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kInterfaceId) {
      *out = static_cast<Interface*>(this);
      // The reference belongs to the caller, who gives it back through Release.
      AddRef();
      return S_OK;
    }
    // No reference is added on this path, so QueryFrameworkInterface has to account for the one it
    // hands out.
    if (QueryFrameworkInterface(iid, out)) return S_OK;
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // This one override serves each base that declares AddRef, so they share the count in refs_.
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    // The count is copied because refs_ is destroyed with the object; reading it again after the
    // delete would touch freed memory.
    const ULONG n = refs_.Sub();
    // The base destructor is virtual, so the concrete object's destructor runs too. Objects of
    // this class therefore have to be created with new.
    if (n == 0) delete this;
    return n;
  }

  HRESULT About() override { return AboutMember(); }
  HRESULT Abort() override { return AbortMember(); }
  HRESULT get_Channel(LONG* value) override { return GetChannelMember(value); }
  HRESULT put_Channel(LONG value) override { return PutChannelMember(value); }
  HRESULT Assign(LONG iResIndex) override { return AssignMember(iResIndex); }
  // The body takes the type as LONG because each interface has its own enum; it is cast to RESTYPE
  // only when the resource is opened, so the numeric values have to agree.
  HRESULT AssignCompatibleChannel(ResType type, LONG iResIndex) override {
    return AssignCompatibleChannelMember(static_cast<LONG>(type), iResIndex);
  }
  HRESULT Unassign() override { return UnassignMember(); }
  HRESULT Reset() override { return ResetMember(); }

  HRESULT EnableAsync() override { return EnableAsyncMember(); }
  HRESULT DisableAsync() override { return DisableAsyncMember(); }
  HRESULT EnableAsyncCompleteEvent() override { return EnableAsyncCompleteEventMember(); }
  HRESULT DisableAsyncCompleteEvent() override { return DisableAsyncCompleteEventMember(); }
  HRESULT WaitAsync() override { return WaitAsyncMember(); }
  HRESULT WaitForStateChange(LONG iTimeout, DevState* result) override {
    // The lambda captures by reference, which holds because AsLong calls it before returning. The
    // body sets its value to 0 first, so a refusal or a timeout hands back the enum value 0.
    return single_members::AsLong(result, [&](LONG* value) { return WaitForStateChangeMember(iTimeout, value); });
  }

  HRESULT GetBool(LONG iRegId, VARIANT_BOOL* result) override { return GetBoolMember(iRegId, result); }
  HRESULT SetBool(LONG iRegId, VARIANT_BOOL bValue) override { return SetBoolMember(iRegId, bValue); }
  // The count and the four fixed slots are passed on in the order given, the same shape the base
  // keeps in ParamList.
  HRESULT GetInts(LONG iRegId, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4,
                  LONG* result) override {
    return GetIntsMember(iRegId, iNrParams, iParam1, iParam2, iParam3, iParam4, result);
  }
  HRESULT SetInts(LONG iRegId, LONG iIntValue, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3,
                  LONG iParam4) override {
    return SetIntsMember(iRegId, iIntValue, iNrParams, iParam1, iParam2, iParam3, iParam4);
  }
  HRESULT GetString(LONG iRegId, BSTR* result) override { return GetStringMember(iRegId, result); }
  HRESULT SetString(LONG iRegId, BSTR szValue) override { return SetStringMember(iRegId, szValue); }
  // The Ex members name their arguments without the leading "i". The trace shows argument names,
  // so the two families keep separate bodies and must not be merged.
  HRESULT GetBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                    VARIANT_BOOL* result) override {
    return GetBoolExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result);
  }
  HRESULT GetIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                   LONG* result) override {
    return GetIntExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result);
  }
  HRESULT GetStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                      BSTR* result) override {
    return GetStringExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result);
  }
  HRESULT SetBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                    LONG Param4) override {
    return SetBoolExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4);
  }
  HRESULT SetIntEx(LONG RegId, LONG Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                   LONG Param4) override {
    return SetIntExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4);
  }
  HRESULT SetStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                      LONG Param4) override {
    return SetStringExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4);
  }
  HRESULT GetBinaryString(LONG RegId, LONG ByteCount, BSTR* result) override {
    return GetBinaryStringMember(RegId, ByteCount, result);
  }
  HRESULT SetBinaryString(LONG RegId, BSTR BinaryData) override { return SetBinaryStringMember(RegId, BinaryData); }

  HRESULT GetCount(LONG* result) override { return GetCountMember(result); }
  HRESULT GetTechIndex(LONG iResIndex, LONG* result) override { return GetTechIndexMember(iResIndex, result); }
  HRESULT GetTechType(LONG iResIndex, TechType* result) override {
    // Here the copy-in of AsLong matters: a refused or failed call leaves the caller's value as it
    // was.
    return single_members::AsLong(result, [&](LONG* value) { return GetTechTypeMember(iResIndex, value); });
  }
  HRESULT GetState(StateValue* result) override {
    return single_members::AsLong(result, [&](LONG* value) { return GetStateMember(value); });
  }
  HRESULT GetStateName(BSTR* result) override { return GetStateNameMember(result); }

  HRESULT LogWrite(BSTR TextLine) override { return LogWriteMember(TextLine); }
  HRESULT SaveLogFile(BSTR szFileName, VARIANT_BOOL bOKToOverwrite) override {
    return SaveLogFileMember(szFileName, bOKToOverwrite);
  }
  HRESULT GetLogLevel(LogLevel* result) override {
    return single_members::AsLong(result, [&](LONG* value) { return GetLogLevelMember(value); });
  }
  HRESULT SetLogLevel(LogLevel level) override { return SetLogLevelMember(static_cast<LONG>(level)); }

 protected:
  using CSingleResourceObject::CSingleResourceObject;

 private:
  // Held here rather than in the base, next to the only two methods that change it.
  com::RefCount refs_;
};

// The objects whose resource can listen to another's: the shared members
// and ListenTo/UnListen.
template <class Interface, const IID& kInterfaceId>
class CSingleResourceListenMembers : public CSingleResourceMembers<Interface, kInterfaceId> {
  using ResType = single_members::Arg<&Interface::ListenTo, 0>;

 public:
  // The type is taken from ListenTo's own argument. The base class depends on the template
  // parameters, so its members are found only through "this->".
  HRESULT ListenTo(ResType type, LONG iResIndex) override {
    return this->ListenToMember(static_cast<LONG>(type), iResIndex);
  }
  HRESULT UnListen() override { return this->UnListenMember(); }

 protected:
  using CSingleResourceMembers<Interface, kInterfaceId>::CSingleResourceMembers;
};
