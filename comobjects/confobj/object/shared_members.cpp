// The members the conference object shares with every single-resource
// object: each hands over to the base.
#include "conf_object.h"

HRESULT CConfObj::About() { return AboutMember(); }

HRESULT CConfObj::Abort() { return AbortMember(); }

// Once the resource has been unassigned, the value read is -1; 0 is a valid resource index.
HRESULT CConfObj::get_Channel(LONG* value) { return GetChannelMember(value); }

HRESULT CConfObj::put_Channel(LONG value) { return PutChannelMember(value); }

HRESULT CConfObj::Assign(LONG iResIndex) { return AssignMember(iResIndex); }

// The base takes plain LONG values, so enumerations of this interface are cast on the way in, here
// and in SetLogLevel.
HRESULT CConfObj::AssignCompatibleChannel(RES_TYPE ResType, LONG iResIndex) {
  return AssignCompatibleChannelMember(static_cast<LONG>(ResType), iResIndex);
}

// A conference still on the resource does not block this: the device is reset, and a later Assign
// of the same resource finds it Idle.
HRESULT CConfObj::Unassign() { return UnassignMember(); }

HRESULT CConfObj::Reset() { return ResetMember(); }

// From here on a command such as CreateConf returns S_OK once started, and a second one is refused
// as busy until the first has finished.
HRESULT CConfObj::EnableAsync() { return EnableAsyncMember(); }

HRESULT CConfObj::DisableAsync() { return DisableAsyncMember(); }

HRESULT CConfObj::EnableAsyncCompleteEvent() { return EnableAsyncCompleteEventMember(); }

HRESULT CConfObj::DisableAsyncCompleteEvent() { return DisableAsyncCompleteEventMember(); }

// Call this after an asynchronous command and before relying on its effect: after CreateConf it is
// what makes sure that the state reads ConfReady.
HRESULT CConfObj::WaitAsync() { return WaitAsyncMember(); }

// A VARIANT_BOOL is true as -1 (VARIANT_TRUE), not 1, so compare the result with VARIANT_FALSE.
HRESULT CConfObj::GetBool(LONG iRegId, VARIANT_BOOL* result) { return GetBoolMember(iRegId, result); }

HRESULT CConfObj::SetBool(LONG iRegId, VARIANT_BOOL bValue) { return SetBoolMember(iRegId, bValue); }

// All four parameters are passed on whatever iNrParams says; the count is not checked here.
HRESULT CConfObj::GetInts(LONG iRegId, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4,
                          LONG* result) {
  return GetIntsMember(iRegId, iNrParams, iParam1, iParam2, iParam3, iParam4, result);
}

// The value comes before the count, and both are LONG, so the compiler would not notice the two
// being swapped.
HRESULT CConfObj::SetInts(LONG iRegId, LONG iIntValue, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3,
                          LONG iParam4) {
  return SetIntsMember(iRegId, iIntValue, iNrParams, iParam1, iParam2, iParam3, iParam4);
}

// By the COM rule for returned strings, the caller frees the BSTR with SysFreeString.
HRESULT CConfObj::GetString(LONG iRegId, BSTR* result) { return GetStringMember(iRegId, result); }

HRESULT CConfObj::SetString(LONG iRegId, BSTR szValue) { return SetStringMember(iRegId, szValue); }

HRESULT CConfObj::GetBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                            VARIANT_BOOL* result) {
  return GetBoolExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result);
}

HRESULT CConfObj::GetIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                           LONG* result) {
  return GetIntExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result);
}

HRESULT CConfObj::GetStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                              BSTR* result) {
  return GetStringExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result);
}

HRESULT CConfObj::SetBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                            LONG Param4) {
  return SetBoolExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4);
}

HRESULT CConfObj::SetIntEx(LONG RegId, LONG Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) {
  return SetIntExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4);
}

HRESULT CConfObj::SetStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                              LONG Param4) {
  return SetStringExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4);
}

HRESULT CConfObj::GetBinaryString(LONG RegId, LONG ByteCount, BSTR* result) {
  return GetBinaryStringMember(RegId, ByteCount, result);
}

HRESULT CConfObj::SetBinaryString(LONG RegId, BSTR BinaryData) { return SetBinaryStringMember(RegId, BinaryData); }

HRESULT CConfObj::GetCount(LONG* result) { return GetCountMember(result); }

HRESULT CConfObj::GetTechIndex(LONG iResIndex, LONG* result) { return GetTechIndexMember(iResIndex, result); }

HRESULT CConfObj::GetStateName(BSTR* result) { return GetStateNameMember(result); }

HRESULT CConfObj::LogWrite(BSTR TextLine) { return LogWriteMember(TextLine); }

HRESULT CConfObj::SaveLogFile(BSTR szFileName, VARIANT_BOOL bOKToOverwrite) {
  return SaveLogFileMember(szFileName, bOKToOverwrite);
}

HRESULT CConfObj::SetLogLevel(LOG_LEVEL LogLevel) { return SetLogLevelMember(static_cast<LONG>(LogLevel)); }

// The base writes a LONG, so the state passes through a local one instead of a cast pointer. It
// starts from the caller's value: if the base fails without writing, the caller gets the same
// value back. So result must point to an initialised variable.
HRESULT CConfObj::WaitForStateChange(LONG iTimeout, DEV_STATE* result) {
  LONG value = static_cast<LONG>(*result);
  const HRESULT hr = WaitForStateChangeMember(iTimeout, &value);
  *result = static_cast<DEV_STATE>(value);
  return hr;
}

// Same round trip through a LONG as in WaitForStateChange, here for the technology type.
HRESULT CConfObj::GetTechType(LONG iResIndex, TECH_TYPE* result) {
  LONG value = static_cast<LONG>(*result);
  const HRESULT hr = GetTechTypeMember(iResIndex, &value);
  *result = static_cast<TECH_TYPE>(value);
  return hr;
}

HRESULT CConfObj::GetState(DEV_STATE* result) {
  LONG value = static_cast<LONG>(*result);
  const HRESULT hr = GetStateMember(&value);
  *result = static_cast<DEV_STATE>(value);
  // The copy back happens on failure too, which is why the local had to start from the caller's
  // value.
  return hr;
}

// SetLogLevel needs only a cast, but this direction needs the local LONG, as the base stores
// through the pointer.
HRESULT CConfObj::GetLogLevel(LOG_LEVEL* result) {
  LONG value = static_cast<LONG>(*result);
  const HRESULT hr = GetLogLevelMember(&value);
  *result = static_cast<LOG_LEVEL>(value);
  return hr;
}
