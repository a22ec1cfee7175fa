// CConfObj, the conference object: one conference resource of the device
// layer for a customer's program, on the single-resource base. Its own
// members create and destroy the conference, add, change and remove parties
// and report them; the others hand over to the base.
#pragma once
#include "confobj.h"

#include "comobject/single_resource.h"

class CConfDev;

HRESULT ConfObj_CreateInstance(REFIID iid, void** out);

class CConfObj final : public IConfObjDispatch, public CSingleResourceObject {
 public:
  CConfObj();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;

  // The conference's own members.
  HRESULT CreateConf(LONG iMaxTalkListen, LONG iMaxListenOnly) override;
  HRESULT DestroyConf() override;
  HRESULT AddParty(LONG iResIndex, VARIANT ResourceType, VARIANT szAttributes) override;
  HRESULT RemoveParty(LONG iResIndex, VARIANT ResourceType) override;
  HRESULT RemoveAllParties() override;
  HRESULT SetPartyParams(LONG iChannelNumber, RES_TYPE ResourceType, BSTR szAttributes) override;
  HRESULT GetPartyParams(LONG iPartyIndex, BSTR* result) override;
  HRESULT GetPartyCount(LONG* result) override;
  HRESULT GetMaxTalkers(LONG* result) override;
  HRESULT GetMaxMonitors(LONG* result) override;
  HRESULT GetPartyIndex(RES_TYPE PartyResType, LONG PartyResIndex, LONG* result) override;
  HRESULT ConfGetPartyResType(LONG iPartyIndex, RES_TYPE* result) override;
  HRESULT ConfGetPartyResIndex(LONG iPartyIndex, LONG* result) override;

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
  HRESULT LogWrite(BSTR TextLine) override;
  HRESULT SaveLogFile(BSTR szFileName, VARIANT_BOOL bOKToOverwrite) override;
  HRESULT GetLogLevel(LOG_LEVEL* result) override;
  HRESULT SetLogLevel(LOG_LEVEL LogLevel) override;

 private:
  ~CConfObj() override;

  int ModuleRunModeInit() override;
  int RunModeInit() override;
  int DesignModeInit() override;
  // A conference still on the resource: the reset, then at most a second
  // more for the device to come back to Idle.
  void ResetBeforeClose() override;

  CConfDev* Conf() const;
  // The device must be in 'state'; else CSE_INVALIDSTATE with 'text' and
  // the state's name.
  bool CheckState(DEVSTATE state, const char* text);
  // A conference command after the checks: started with 'start', then the
  // start-and-wait of the base.
  template <class Start>
  void Command(DEVSTATE needed, const char* stateText, Start&& start);
  // The party's technology from its resource; false when the device layer refused.
  bool PartyTech(long resType, long resIndex, TECHTYPE* tech, int* techIndex);
  // GetPartyCount's three answers.
  HRESULT CountMember(const char* name, int which, LONG* result);
  // The resource of a party, for ConfGetPartyResType and ConfGetPartyResIndex.
  HRESULT PartyResourceMember(const char* name, LONG iPartyIndex, bool wantType, LONG* result);

  com::RefCount refs_;
};
