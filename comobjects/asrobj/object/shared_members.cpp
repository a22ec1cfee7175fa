// The members the recognition object shares with every single-resource
// object: each hands over to the base.
#include "asr_object.h"

// Passes each call straight to the matching Member function of the base and returns its HRESULT
// unchanged, keeping no state and making no checks here. The base works in LONG where the
// interface has enum types, so enum inputs are cast on the way in. Enum outputs go through a local
// LONG that starts from the caller's value and is copied back afterwards, whatever the HRESULT.
HRESULT CAsrObj::About() { return AboutMember(); }

HRESULT CAsrObj::get_Channel(LONG* value) { return GetChannelMember(value); }

HRESULT CAsrObj::put_Channel(LONG value) { return PutChannelMember(value); }

HRESULT CAsrObj::Abort() { return AbortMember(); }

HRESULT CAsrObj::Assign(LONG iResIndex) { return AssignMember(iResIndex); }

HRESULT CAsrObj::AssignCompatibleChannel(RES_TYPE ResType, LONG iResIndex) { return AssignCompatibleChannelMember(static_cast<LONG>(ResType), iResIndex); }

HRESULT CAsrObj::DisableAsync() { return DisableAsyncMember(); }

HRESULT CAsrObj::EnableAsync() { return EnableAsyncMember(); }

HRESULT CAsrObj::GetBool(LONG iRegId, VARIANT_BOOL* result) { return GetBoolMember(iRegId, result); }

HRESULT CAsrObj::GetCount(LONG* result) { return GetCountMember(result); }

// All four parameter slots are handed on whatever iNrParams says; the count is not compared with
// them here.
HRESULT CAsrObj::GetInts(LONG iRegId, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4, LONG* result) { return GetIntsMember(iRegId, iNrParams, iParam1, iParam2, iParam3, iParam4, result); }

HRESULT CAsrObj::GetLogLevel(LOG_LEVEL* result) {
  // Reads the caller's value first, so result must point to a set variable. If the base leaves the
  // local alone, the caller gets its own value back.
  LONG resultValue = static_cast<LONG>(*result);
  // The HRESULT is held back because the level must be copied out before returning.
  HRESULT hr = GetLogLevelMember(&resultValue);
  *result = static_cast<LOG_LEVEL>(resultValue);
  return hr;
}

HRESULT CAsrObj::GetState(LONG* result) { return GetStateMember(result); }

HRESULT CAsrObj::GetStateName(BSTR* result) { return GetStateNameMember(result); }

HRESULT CAsrObj::GetString(LONG iRegId, BSTR* result) { return GetStringMember(iRegId, result); }

HRESULT CAsrObj::GetTechIndex(LONG iResIndex, LONG* result) { return GetTechIndexMember(iResIndex, result); }

HRESULT CAsrObj::GetTechType(LONG iResIndex, TECH_TYPE* result) {
  // A separate LONG is used because a TECH_TYPE pointer is not a LONG pointer; casting the pointer
  // would rely on both having the same size.
  LONG resultValue = static_cast<LONG>(*result);
  HRESULT hr = GetTechTypeMember(iResIndex, &resultValue);
  *result = static_cast<TECH_TYPE>(resultValue);
  return hr;
}

HRESULT CAsrObj::ListenTo(RES_TYPE ResourceType, LONG iResIndex) { return ListenToMember(static_cast<LONG>(ResourceType), iResIndex); }

HRESULT CAsrObj::LogWrite(BSTR TextLine) { return LogWriteMember(TextLine); }

HRESULT CAsrObj::Reset() { return ResetMember(); }

HRESULT CAsrObj::SetBool(LONG iRegId, VARIANT_BOOL bValue) { return SetBoolMember(iRegId, bValue); }

// The value stands before the parameter count, a slot that GetInts does not have. Every argument
// is a LONG, so a swapped pair would compile without complaint and write the wrong value.
HRESULT CAsrObj::SetInts(LONG iRegId, LONG iIntValue, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4) { return SetIntsMember(iRegId, iIntValue, iNrParams, iParam1, iParam2, iParam3, iParam4); }

HRESULT CAsrObj::SetLogLevel(LOG_LEVEL LogLevel) { return SetLogLevelMember(static_cast<LONG>(LogLevel)); }

HRESULT CAsrObj::SetString(LONG iRegId, BSTR szValue) { return SetStringMember(iRegId, szValue); }

HRESULT CAsrObj::UnListen() { return UnListenMember(); }

HRESULT CAsrObj::Unassign() { return UnassignMember(); }

HRESULT CAsrObj::WaitAsync() { return WaitAsyncMember(); }

HRESULT CAsrObj::WaitForStateChange(LONG iTimeout, DEV_STATE* result) {
  // Same round trip as GetLogLevel: the state is copied back even when the wait returns a failure
  // code, so callers should look at the HRESULT before using it.
  LONG resultValue = static_cast<LONG>(*result);
  HRESULT hr = WaitForStateChangeMember(iTimeout, &resultValue);
  *result = static_cast<DEV_STATE>(resultValue);
  return hr;
}

HRESULT CAsrObj::SaveLogFile(BSTR szFilename, VARIANT_BOOL bOKToOverwrite) { return SaveLogFileMember(szFilename, bOKToOverwrite); }

HRESULT CAsrObj::EnableAsyncCompleteEvent() { return EnableAsyncCompleteEventMember(); }

HRESULT CAsrObj::DisableAsyncCompleteEvent() { return DisableAsyncCompleteEventMember(); }

HRESULT CAsrObj::GetBinaryString(LONG RegId, LONG ByteCount, BSTR* result) { return GetBinaryStringMember(RegId, ByteCount, result); }

HRESULT CAsrObj::SetBinaryString(LONG RegId, BSTR BinaryData) { return SetBinaryStringMember(RegId, BinaryData); }

HRESULT CAsrObj::GetBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, VARIANT_BOOL* result) { return GetBoolExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result); }

HRESULT CAsrObj::GetIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, LONG* result) { return GetIntExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result); }

HRESULT CAsrObj::GetStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, BSTR* result) { return GetStringExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result); }

// Value comes second, ahead of the count, as in SetInts. VARIANT_BOOL is an integer type and
// converts silently to and from LONG, so the compiler would not catch a wrong order.
HRESULT CAsrObj::SetBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) { return SetBoolExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4); }

// RegId, Value and NrParams are all LONG; only their position tells them apart.
HRESULT CAsrObj::SetIntEx(LONG RegId, LONG Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) { return SetIntExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4); }

HRESULT CAsrObj::SetStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) { return SetStringExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4); }
