// CFaxObj, the fax object: one fax channel of the device layer for a
// customer's program, on the single-resource base. Its own members collect
// the documents of a fax into the send list, send and receive, and read and
// set the channel's fax settings; the others hand over to the base.
#pragma once
#include "documents/send_list.h"
#include "faxobj.h"

#include "comobject/single_resource.h"

#include <string>

class CFaxDev;

HRESULT FaxObj_CreateInstance(REFIID iid, void** out);

class CFaxObj final : public IFaxObjDispatch, public CSingleResourceObject {
 public:
  CFaxObj();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;

  // Properties.
  HRESULT get_AsyncMode(VARIANT_BOOL* value) override;
  HRESULT put_AsyncMode(VARIANT_BOOL value) override;
  HRESULT get_Log(LOG_LEVEL* value) override;
  HRESULT put_Log(LOG_LEVEL value) override;
  HRESULT get_State(DEV_STATE* value) override;
  HRESULT put_State(DEV_STATE value) override;
  HRESULT get_StateName(BSTR* value) override;
  HRESULT put_StateName(BSTR value) override;
  HRESULT get_Technology(TECH_TYPE* value) override;
  HRESULT put_Technology(TECH_TYPE value) override;
  HRESULT get_TechIndex(LONG* value) override;
  HRESULT put_TechIndex(LONG value) override;

  // The send list.
  HRESULT AddTextFile(BSTR szFilename, VARIANT bBreak, VARIANT iOffset, VARIANT iLength) override;
  HRESULT AddTiffFile(BSTR szFilename, VARIANT bBreak, VARIANT iOffset, VARIANT iLength) override;
  HRESULT AddRawFile(BSTR szFilename, VARIANT bBreak, VARIANT iOffset, VARIANT iLength) override;
  HRESULT ClearFiles() override;

  // Sending, receiving and the channel's fax settings.
  HRESULT Send(VARIANT bPoll, VARIANT bHiRes) override;
  HRESULT Receive(BSTR szFilename, VARIANT iPollMode) override;
  HRESULT GetPageCount(LONG* result) override;
  HRESULT GetRemoteID(BSTR* result) override;
  HRESULT IsPollingRequested(VARIANT_BOOL* result) override;
  HRESULT IsPollingSupported(VARIANT_BOOL* result) override;
  HRESULT SetHeaderText(BSTR szText) override;
  HRESULT SetLocalID(BSTR LocalID) override;
  HRESULT ListenToTrunk(LONG iChannelID) override;
  HRESULT GetInt(LONG iRegId, LONG* result) override;
  HRESULT SetInt(LONG iRegId, LONG iValue) override;

  // The members every single-resource object offers.
  HRESULT About() override;
  HRESULT Abort() override;
  HRESULT get_Channel(LONG* value) override;
  HRESULT put_Channel(LONG value) override;
  HRESULT Assign(LONG iResIndex) override;
  HRESULT AssignCompatibleChannel(RES_TYPE ResType, LONG iResIndex) override;
  HRESULT Unassign() override;
  HRESULT Reset() override;
  HRESULT EnableAsync() override;
  HRESULT DisableAsync() override;
  HRESULT EnableAsyncCompleteEvent() override;
  HRESULT DisableAsyncCompleteEvent() override;
  HRESULT WaitAsync() override;
  HRESULT WaitForStateChange(LONG iTimeout, DEV_STATE* result) override;
  HRESULT GetBool(LONG iRegId, VARIANT_BOOL* result) override;
  HRESULT SetBool(LONG iRegId, VARIANT_BOOL bValue) override;
  HRESULT GetInts(LONG iRegId, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4,
                  LONG* result) override;
  HRESULT SetInts(LONG iRegId, LONG iIntValue, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3,
                  LONG iParam4) override;
  HRESULT GetString(LONG iRegId, BSTR* result) override;
  HRESULT SetString(LONG iRegId, BSTR szValue) override;
  HRESULT GetBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                    VARIANT_BOOL* result) override;
  HRESULT GetIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                   LONG* result) override;
  HRESULT GetStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                      BSTR* result) override;
  HRESULT SetBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                    LONG Param4) override;
  HRESULT SetIntEx(LONG RegId, LONG Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT SetStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                      LONG Param4) override;
  HRESULT GetBinaryString(LONG RegId, LONG ByteCount, BSTR* result) override;
  HRESULT SetBinaryString(LONG RegId, BSTR BinaryData) override;
  HRESULT GetCount(LONG* result) override;
  HRESULT GetTechIndex(LONG iResIndex, LONG* result) override;
  HRESULT GetTechType(LONG iResIndex, TECH_TYPE* result) override;
  HRESULT GetState(DEV_STATE* result) override;
  HRESULT GetStateName(BSTR* result) override;
  HRESULT ListenTo(RES_TYPE ResourceType, LONG iResIndex) override;
  HRESULT UnListen() override;
  HRESULT LogWrite(BSTR TextLine) override;
  HRESULT SaveLogFile(BSTR szFilename, VARIANT_BOOL bOKToOverwrite) override;
  HRESULT GetLogLevel(LOG_LEVEL* result) override;
  HRESULT SetLogLevel(LOG_LEVEL LogLevel) override;

 private:
  ~CFaxObj() override;

  int ModuleRunModeInit() override;
  int RunModeInit() override;
  int DesignModeInit() override;

  CFaxDev* Fax() const;
  HRESULT AddFileMember(const char* name, FaxDocumentKind kind, BSTR fileName, const VARIANT& pageBreak,
                        const VARIANT& offset, const VARIANT& length);
  HRESULT ReadOnlyPut(const char* name);
  // A text setting of the channel after the assigned check.
  HRESULT TextSetting(const char* name, const char* argName, BSTR text, bool (CFaxDev::*set)(const char*));

  com::RefCount refs_;
  FaxSendList sendList_;
  long logProperty_ = LOG_Enabled;
  long stateProperty_ = 0;
  std::string stateNameProperty_;
  long technologyProperty_ = TECH_TYPE_Undefined;
  long techIndexProperty_ = -1;
};
