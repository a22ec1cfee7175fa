// CConfObj, the conference object: one conference resource of the device
// layer for a customer's program, on the single-resource base. Its own
// members create and destroy the conference, add, change and remove parties
// and report them; the others hand over to the base.
#pragma once
#include "confobj.h"

#include "comobject/single_members.h"

class CConfDev;

HRESULT ConfObj_CreateInstance(REFIID iid, void** out);

class CConfObj final : public CSingleResourceMembers<IConfObjDispatch, IID_IConfObj> {
 public:
  CConfObj();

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
};
