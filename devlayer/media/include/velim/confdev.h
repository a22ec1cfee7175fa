// Base of every conference device (RESTYPE_Conf). A conference joins parties:
// other open devices given by TECHTYPE and technology index. The parties of
// all conferences of the process live in one list; the board work is left to
// the technology's hooks.
#pragma once
#include <utility>
#include <vector>

#include "velim/dev.h"

struct CONFPARTYPARAMS {
  TECHTYPE eTechType;
  int iTechIndex;
  bool bListenOnly;
  int iAttrBits;  // passed to the board as they are
  int iReserved[7];
};
static_assert(sizeof(CONFPARTYPARAMS) == 44);

struct ConfPartyRecord;

class CConfDev : public CDev {
 public:
  CConfDev() = default;
  ~CConfDev() override;

  RESTYPE GetResType() override { return RESTYPE_Conf; }
  bool DoAbort() override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool ResetWithMedia() override;
  bool GetStateTable(const STATETABLEROW** rows, int* count) override;

  virtual bool DoCreateConf() = 0;                                   // 38
  virtual bool DoDestroyConf() = 0;                                  // 39
  virtual bool OnPartyRemoved(TECHTYPE tech, int index) = 0;         // 40
  virtual bool DoRemoveParty(TECHTYPE tech, int index) = 0;          // 41
  virtual bool DoRemoveAllParties() = 0;                             // 42
  virtual bool DoAddParty(const CONFPARTYPARAMS& params) = 0;        // 43
  virtual bool DoSetPartyParams(const CONFPARTYPARAMS& params) = 0;  // 44
  virtual bool ConfHook(int, int, int, int) { return true; }         // 45

  bool CreateConf(int p1, int p2);
  bool DestroyConf();
  bool AddParty(const CONFPARTYPARAMS& params);
  bool RemoveParty(TECHTYPE tech, int index);
  bool RemoveAllParties();
  bool SetPartyParams(const CONFPARTYPARAMS& params);

  bool GetPartyCount(int* count, int* p1, int* p2);
  bool GetPartyParams(int n, CONFPARTYPARAMS* params);
  int GetConfResIndex();
  static bool FindParty(TECHTYPE tech, int index, int* confResIndex, CONFPARTYPARAMS* params);

 protected:
  // The number of parties now in the list (any state).
  int CountParties();
  // TECHTYPE and index of each party, in list order.
  std::vector<std::pair<TECHTYPE, int>> PartyKeys();

 private:
  bool OnDestroyConfComplete(bool result);
  bool OnAddPartyComplete(bool result);
  bool OnRemovePartyComplete(bool result);
  bool OnRemoveAllPartiesComplete(bool result);
  bool OnSetPartyParamsComplete(bool result);
  void UnlinkAll();
  ConfPartyRecord* FindOwnParty(TECHTYPE tech, int index);

  int m_confResIndex = -1;
  int m_createParam1 = 0;
  int m_createParam2 = 0;
  ConfPartyRecord* m_pParties = nullptr;
  TECHTYPE m_pendingTech = TECHTYPE_Undefined;
  int m_pendingIndex = -1;
  CONFPARTYPARAMS m_pendingParams{};
};
