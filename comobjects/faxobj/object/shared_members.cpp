// The members the fax object shares with every single-resource
// object: each hands over to the base.
#include "fax_object.h"

// Nothing is checked or traced at this level; that is left to AboutMember, and the other one-line
// members here work the same way.
HRESULT CFaxObj::About() { return AboutMember(); }

HRESULT CFaxObj::Abort() { return AbortMember(); }

HRESULT CFaxObj::get_Channel(LONG* value) { return GetChannelMember(value); }

HRESULT CFaxObj::put_Channel(LONG value) { return PutChannelMember(value); }

HRESULT CFaxObj::Assign(LONG iResIndex) { return AssignMember(iResIndex); }

// The interface declares the type as an enum while the base takes a LONG, so the cast carries the
// same number across.
HRESULT CFaxObj::AssignCompatibleChannel(RES_TYPE ResType, LONG iResIndex) {
  return AssignCompatibleChannelMember(static_cast<LONG>(ResType), iResIndex);
}

// The send list goes with the channel.
HRESULT CFaxObj::Unassign() {
  const HRESULT hr = UnassignMember();
  // A refused Unassign leaves the list alone, so the channel keeps its documents and the next Send
  // still finds them.
  if (SUCCEEDED(hr)) sendList_.Clear();
  return hr;
}

HRESULT CFaxObj::Reset() { return ResetMember(); }

HRESULT CFaxObj::EnableAsync() { return EnableAsyncMember(); }

// Refused as busy while an operation runs, whereas put_AsyncMode switches the same mode
// regardless.
HRESULT CFaxObj::DisableAsync() { return DisableAsyncMember(); }

HRESULT CFaxObj::EnableAsyncCompleteEvent() { return EnableAsyncCompleteEventMember(); }

HRESULT CFaxObj::DisableAsyncCompleteEvent() { return DisableAsyncCompleteEventMember(); }

// The counterpart of an asynchronous Send or Receive: a caller waits here before using the
// outcome, such as the received file.
HRESULT CFaxObj::WaitAsync() { return WaitAsyncMember(); }

HRESULT CFaxObj::GetBool(LONG iRegId, VARIANT_BOOL* result) { return GetBoolMember(iRegId, result); }

HRESULT CFaxObj::SetBool(LONG iRegId, VARIANT_BOOL bValue) { return SetBoolMember(iRegId, bValue); }

HRESULT CFaxObj::GetInts(LONG iRegId, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4,
                         LONG* result) {
  return GetIntsMember(iRegId, iNrParams, iParam1, iParam2, iParam3, iParam4, result);
}

// The order is register, value, count, then the four parameters. They are all LONG, so two swapped
// arguments would still compile.
HRESULT CFaxObj::SetInts(LONG iRegId, LONG iIntValue, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3,
                         LONG iParam4) {
  return SetIntsMember(iRegId, iIntValue, iNrParams, iParam1, iParam2, iParam3, iParam4);
}

HRESULT CFaxObj::GetString(LONG iRegId, BSTR* result) { return GetStringMember(iRegId, result); }

HRESULT CFaxObj::SetString(LONG iRegId, BSTR szValue) { return SetStringMember(iRegId, szValue); }

HRESULT CFaxObj::GetBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                           VARIANT_BOOL* result) {
  return GetBoolExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result);
}

// Has the same argument list as GetInts but a base member of its own, so one cannot simply stand
// in for the other.
HRESULT CFaxObj::GetIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, LONG* result) {
  return GetIntExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result);
}

HRESULT CFaxObj::GetStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                             BSTR* result) {
  return GetStringExMember(RegId, NrParams, Param1, Param2, Param3, Param4, result);
}

// Value is a 16-bit VARIANT_BOOL and comes before NrParams; a LONG passed in its place by mistake
// would be narrowed without an error.
HRESULT CFaxObj::SetBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                           LONG Param4) {
  return SetBoolExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4);
}

HRESULT CFaxObj::SetIntEx(LONG RegId, LONG Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) {
  return SetIntExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4);
}

HRESULT CFaxObj::SetStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                             LONG Param4) {
  return SetStringExMember(RegId, Value, NrParams, Param1, Param2, Param3, Param4);
}

// The caller states the number of bytes to read. SetBinaryString has no such argument, so there
// the length can only come from the BSTR, which may hold zeros inside.
HRESULT CFaxObj::GetBinaryString(LONG RegId, LONG ByteCount, BSTR* result) {
  return GetBinaryStringMember(RegId, ByteCount, result);
}

HRESULT CFaxObj::SetBinaryString(LONG RegId, BSTR BinaryData) { return SetBinaryStringMember(RegId, BinaryData); }

HRESULT CFaxObj::GetCount(LONG* result) { return GetCountMember(result); }

// Not the same as the TechIndex property: this asks the base about a resource index, while
// get_TechIndex answers from a field of the object.
HRESULT CFaxObj::GetTechIndex(LONG iResIndex, LONG* result) { return GetTechIndexMember(iResIndex, result); }

HRESULT CFaxObj::GetStateName(BSTR* result) { return GetStateNameMember(result); }

HRESULT CFaxObj::ListenTo(RES_TYPE ResourceType, LONG iResIndex) {
  return ListenToMember(static_cast<LONG>(ResourceType), iResIndex);
}

HRESULT CFaxObj::UnListen() { return UnListenMember(); }

HRESULT CFaxObj::LogWrite(BSTR TextLine) { return LogWriteMember(TextLine); }

HRESULT CFaxObj::SaveLogFile(BSTR szFilename, VARIANT_BOOL bOKToOverwrite) {
  return SaveLogFileMember(szFilename, bOKToOverwrite);
}

// Does not write logProperty_, the field that get_Log reads; only put_Log does that.
HRESULT CFaxObj::SetLogLevel(LOG_LEVEL LogLevel) { return SetLogLevelMember(static_cast<LONG>(LogLevel)); }

// The base fills a LONG, so the answer passes through a local. It starts with the caller's own
// value and is written back whatever hr says, so an answer the base leaves alone returns
// unchanged. That makes result an input too: it must point to a set value. The three methods below
// follow the same pattern.
HRESULT CFaxObj::WaitForStateChange(LONG iTimeout, DEV_STATE* result) {
  LONG value = static_cast<LONG>(*result);
  const HRESULT hr = WaitForStateChangeMember(iTimeout, &value);
  *result = static_cast<DEV_STATE>(value);
  return hr;
}

// An index does not replace the channel: without one, even index 5 is refused. After Assign, index
// -1 reports the assigned resource.
HRESULT CFaxObj::GetTechType(LONG iResIndex, TECH_TYPE* result) {
  LONG value = static_cast<LONG>(*result);
  const HRESULT hr = GetTechTypeMember(iResIndex, &value);
  *result = static_cast<TECH_TYPE>(value);
  return hr;
}

// Unlike get_State, it does not preset Undefined, so after a failure the caller may find the old
// value.
HRESULT CFaxObj::GetState(DEV_STATE* result) {
  LONG value = static_cast<LONG>(*result);
  const HRESULT hr = GetStateMember(&value);
  *result = static_cast<DEV_STATE>(value);
  return hr;
}

HRESULT CFaxObj::GetLogLevel(LOG_LEVEL* result) {
  LONG value = static_cast<LONG>(*result);
  const HRESULT hr = GetLogLevelMember(&value);
  *result = static_cast<LOG_LEVEL>(value);
  return hr;
}
