// CTtsObj, the text-to-speech object: one text-to-speech resource of the
// device layer for a customer's program, on the single-resource base. Its
// own members choose the voice, set speed and volume and speak a text or a
// file.
#pragma once
#include "ttsobj.h"

#include "comobject/single_resource.h"

#include <functional>
#include <string>

class CStream;
class CTTSDev;

HRESULT TtsObj_CreateInstance(REFIID iid, void** out);

class CTtsObj final : public ITtsObjDispatch, public CSingleResourceObject {
 public:
  CTtsObj();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;

  // The members every single-resource object shares.
  HRESULT About() override;
  HRESULT get_Channel(LONG* value) override;
  HRESULT put_Channel(LONG value) override;
  HRESULT Abort() override;
  HRESULT Assign(LONG iResIndex) override;
  HRESULT AssignCompatibleChannel(RES_TYPE ResType, LONG iResIndex) override;
  HRESULT DisableAsync() override;
  HRESULT EnableAsync() override;
  HRESULT GetBinaryString(LONG RegId, LONG ByteCount, BSTR* result) override;
  HRESULT GetBool(LONG iRegId, VARIANT_BOOL* result) override;
  HRESULT GetCount(LONG* result) override;
  HRESULT GetInts(LONG iRegId, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4, LONG* result) override;
  HRESULT GetLogLevel(LOG_LEVEL* result) override;
  HRESULT GetState(DEV_STATE* result) override;
  HRESULT GetStateName(BSTR* result) override;
  HRESULT GetString(LONG iRegId, BSTR* result) override;
  HRESULT GetTechIndex(LONG iResIndex, LONG* result) override;
  HRESULT GetTechType(LONG iResIndex, TECH_TYPE* result) override;
  HRESULT ListenTo(RES_TYPE ResourceType, LONG iResIndex) override;
  HRESULT LogWrite(BSTR TextLine) override;
  HRESULT Reset() override;
  HRESULT SetBinaryString(LONG RegId, BSTR BinaryData) override;
  HRESULT SetBool(LONG iRegId, VARIANT_BOOL bValue) override;
  HRESULT SetInts(LONG iRegId, LONG iIntValue, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4) override;
  HRESULT SetLogLevel(LOG_LEVEL LogLevel) override;
  HRESULT SetString(LONG iRegId, BSTR szValue) override;
  HRESULT UnListen() override;
  HRESULT Unassign() override;
  HRESULT WaitAsync() override;
  HRESULT WaitForStateChange(LONG iTimeout, DEV_STATE* result) override;
  HRESULT SaveLogFile(BSTR szFileName, VARIANT_BOOL bOKToOverwrite) override;
  HRESULT EnableAsyncCompleteEvent() override;
  HRESULT DisableAsyncCompleteEvent() override;
  HRESULT GetBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, VARIANT_BOOL* result) override;
  HRESULT GetIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, LONG* result) override;
  HRESULT GetStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, BSTR* result) override;
  HRESULT SetBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT SetIntEx(LONG RegId, LONG Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT SetStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;

  // The object's own members.
  HRESULT GetDuration(LONG* result) override;
  HRESULT GetSpeed(LONG* result) override;
  HRESULT GetVolume(LONG* result) override;
  HRESULT SetPersonality(BSTR szPersonality) override;
  HRESULT SetSpeed(LONG iSpeed) override;
  HRESULT SetVolume(LONG iVolume) override;
  HRESULT SpeakFile(BSTR szFileName, VARIANT iOffset, VARIANT szStopTones) override;
  HRESULT SpeakString(BSTR szString, VARIANT iOffset, VARIANT szStopTones) override;

 private:
  ~CTtsObj() override;

  int ModuleRunModeInit() override;
  int RunModeInit() override;
  int DesignModeInit() override;

  CTTSDev* Speaker();

  // Speaks an opened stream from 'startByte' on; the stream is released
  // whatever happens.
  void SpeakStream(CStream* stream, long startByte, const std::string& stopTones);
  // The optional iOffset and szStopTones; false with CSE_OPTTYPE set.
  bool SpeakOptions(const VARIANT& iOffset, const VARIANT& szStopTones, long* offset, std::string* stopTones);
  HRESULT Setting(const char* name, std::initializer_list<TraceArg> args, const std::function<bool(CTTSDev&)>& call);
  HRESULT Reading(const char* name, const std::function<bool(CTTSDev&, long*)>& call, LONG* result);

  com::RefCount refs_;
};
