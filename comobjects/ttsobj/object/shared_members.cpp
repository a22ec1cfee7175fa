// The members the text-to-speech object shares with every single-resource
// object: each hands over to the base.
#include "tts_object.h"

HRESULT CTtsObj::About() { return AboutMember(); }

HRESULT CTtsObj::get_Channel(LONG* value) { return GetChannelMember(value); }

HRESULT CTtsObj::put_Channel(LONG value) { return PutChannelMember(value); }

// Ends a running asynchronous command early but leaves it pending, so WaitAsync is still due and
// then returns success.
HRESULT CTtsObj::Abort() { return AbortMember(); }

// The index already held is accepted and changes nothing, and -1 unassigns. An index held by
// another process is refused. In asynchronous mode even the held index is refused, so assign
// before EnableAsync.
HRESULT CTtsObj::Assign(LONG iResIndex) { return AssignMember(iResIndex); }

HRESULT CTtsObj::AssignCompatibleChannel(RES_TYPE ResType, LONG iResIndex) { return AssignCompatibleChannelMember(static_cast<LONG>(ResType), iResIndex); }

HRESULT CTtsObj::DisableAsync() { return DisableAsyncMember(); }

// From here on a command can return while still running. WaitAsync collects it; starting a second
// one meanwhile is refused as busy.
HRESULT CTtsObj::EnableAsync() { return EnableAsyncMember(); }

HRESULT CTtsObj::GetBinaryString(LONG RegId, LONG ByteCount, BSTR* result) { return GetBinaryStringMember(RegId, ByteCount, result); }

HRESULT CTtsObj::GetBool(LONG iRegId, VARIANT_BOOL* result) { return GetBoolMember(iRegId, result); }

HRESULT CTtsObj::GetCount(LONG* result) { return GetCountMember(result); }

HRESULT CTtsObj::GetInts(LONG iRegId, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4, LONG* result) { return GetIntsMember(iRegId, iNrParams, iParam1, iParam2, iParam3, iParam4, result); }

// The base works on a LONG, so the enumeration travels through a local of that type. It starts
// from the caller's value, which therefore survives a base call that writes nothing. 'result' is
// read before the call and may not be null.
HRESULT CTtsObj::GetLogLevel(LOG_LEVEL* result) {
  LONG resultValue = static_cast<LONG>(*result);
  HRESULT hr = GetLogLevelMember(&resultValue);
  *result = static_cast<LOG_LEVEL>(resultValue);
  return hr;
}

// Same detour through a LONG as in GetLogLevel. An unassigned object fails here, so look at the
// HRESULT before the state.
HRESULT CTtsObj::GetState(DEV_STATE* result) {
  LONG resultValue = static_cast<LONG>(*result);
  HRESULT hr = GetStateMember(&resultValue);
  *result = static_cast<DEV_STATE>(resultValue);
  return hr;
}

HRESULT CTtsObj::GetStateName(BSTR* result) { return GetStateNameMember(result); }

HRESULT CTtsObj::GetString(LONG iRegId, BSTR* result) { return GetStringMember(iRegId, result); }

HRESULT CTtsObj::GetTechIndex(LONG iResIndex, LONG* result) { return GetTechIndexMember(iResIndex, result); }

HRESULT CTtsObj::GetTechType(LONG iResIndex, TECH_TYPE* result) {
  LONG resultValue = static_cast<LONG>(*result);
  HRESULT hr = GetTechTypeMember(iResIndex, &resultValue);
  *result = static_cast<TECH_TYPE>(resultValue);
  return hr;
}

HRESULT CTtsObj::ListenTo(RES_TYPE ResourceType, LONG iResIndex) { return ListenToMember(static_cast<LONG>(ResourceType), iResIndex); }

HRESULT CTtsObj::LogWrite(BSTR TextLine) { return LogWriteMember(TextLine); }

HRESULT CTtsObj::Reset() { return ResetMember(); }

// An odd number of digits or a character that is no hexadecimal digit is refused; either letter
// case is accepted, and an empty text succeeds with nothing to write.
HRESULT CTtsObj::SetBinaryString(LONG RegId, BSTR BinaryData) { return SetBinaryStringMember(RegId, BinaryData); }

HRESULT CTtsObj::SetBool(LONG iRegId, VARIANT_BOOL bValue) { return SetBoolMember(iRegId, bValue); }

HRESULT CTtsObj::SetInts(LONG iRegId, LONG iIntValue, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4) { return SetIntsMember(iRegId, iIntValue, iNrParams, iParam1, iParam2, iParam3, iParam4); }

HRESULT CTtsObj::SetLogLevel(LOG_LEVEL LogLevel) { return SetLogLevelMember(static_cast<LONG>(LogLevel)); }

HRESULT CTtsObj::SetString(LONG iRegId, BSTR szValue) { return SetStringMember(iRegId, szValue); }

HRESULT CTtsObj::UnListen() { return UnListenMember(); }

HRESULT CTtsObj::Unassign() { return UnassignMember(); }

// Refused in synchronous mode, while the complete event is enabled, and when nothing is pending. A
// success uses up the pending command, so a second call is refused.
HRESULT CTtsObj::WaitAsync() { return WaitAsyncMember(); }

// iTimeout is in seconds. When it runs out without a change the call fails and the state is 0.
HRESULT CTtsObj::WaitForStateChange(LONG iTimeout, DEV_STATE* result) {
  LONG resultValue = static_cast<LONG>(*result);
  HRESULT hr = WaitForStateChangeMember(iTimeout, &resultValue);
  *result = static_cast<DEV_STATE>(resultValue);
  return hr;
}

HRESULT CTtsObj::SaveLogFile(BSTR szFileName, VARIANT_BOOL bOKToOverwrite) { return SaveLogFileMember(szFileName, bOKToOverwrite); }

// Completion then arrives as an event, which also clears the pending command; WaitAsync is refused
// until this is switched off again.
HRESULT CTtsObj::EnableAsyncCompleteEvent() { return EnableAsyncCompleteEventMember(); }

HRESULT CTtsObj::DisableAsyncCompleteEvent() { return DisableAsyncCompleteEventMember(); }

HRESULT CTtsObj::GetBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, VARIANT_BOOL* result) { return GetBoolExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result); }

HRESULT CTtsObj::GetIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, LONG* result) { return GetIntExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result); }

HRESULT CTtsObj::GetStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, BSTR* result) { return GetStringExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result); }

HRESULT CTtsObj::SetBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) { return SetBoolExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4); }

HRESULT CTtsObj::SetIntEx(LONG RegId, LONG Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) { return SetIntExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4); }

HRESULT CTtsObj::SetStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) { return SetStringExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4); }
