// CR4CnfConf: a conference on a CNF conferencing board. The first device to
// open in a process opens the board, one board conference per device of the
// technology and twice as many board parties; each device then binds to the
// board conference named like its profile name. Adding a party borrows a
// free board party from the shared pool, adds it to the conference and joins
// it full-duplex to the member's own device; removing one undoes both. Every
// step that completes later comes back as an event and ends the command on
// the owner thread. Errors are reported under the source "R4CnfConf".
#pragma once
#include <vector>

#include "srldev.h"
#include "velim/confdev.h"

class CSrlEvent;
class CR4CnfConf;

// One board party of the shared pool.
struct CnfPartyRes {
  int partyHandle = -1;
  int partnerHandle = -1;  // the member's handle while its disconnection is awaited
  CR4CnfConf* owner = nullptr;
  TECHTYPE memberTech = TECHTYPE_Undefined;
  int memberIndex = -1;
  bool IsFree() const { return memberTech == TECHTYPE_Undefined && partnerHandle == -1; }
};

class CR4CnfConf : public CConfDev {
 public:
  static constexpr int kNameSize = 64;
  static constexpr unsigned char kOpenTimer = 1;

  CR4CnfConf() = default;
  ~CR4CnfConf() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4CnfConf; }
  static RESTYPE GetClassResType() { return RESTYPE_Conf; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  TECHTYPE GetTechType() override { return TECHTYPE_R4CnfConf; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoEventNotify(const CEvent& event) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool OnTechTimer(int timer) override;

  bool DoCreateConf() override;
  bool DoDestroyConf() override;
  bool OnPartyRemoved(TECHTYPE tech, int index) override;
  bool DoRemoveParty(TECHTYPE tech, int index) override;
  bool DoRemoveAllParties() override;
  bool DoAddParty(const CONFPARTYPARAMS& params) override;
  bool DoSetPartyParams(const CONFPARTYPARAMS& params) override;

  // A copy of the shared pool's records in name order (empty when none).
  static std::vector<CnfPartyRes> PoolSnapshot();
  // Closes the pool whatever its users: at the end of the process.
  static void ShutdownPool();

  static long BoardSrlHandler();
  static long PartySrlHandler();
  // The party's event to the device that borrowed the party.
  static long ForwardPartyEvent(const CSrlEvent& event, const char* name);
  static long PartnerSrlHandler();

 private:
  bool OpenCnfBoard();
  bool OpenConferences();
  bool OpenParties();
  bool PoolComplete();
  bool AttachConference();
  static void TearDownPool();
  static void CloseConferences();
  static void CloseParties();
  static void CloseCnfBoard();

  int ReservePartyRes(TECHTYPE tech, int index);
  void FreePartyRes(int partyHandle);
  CnfPartyRes* FindPartyByHandle(int partyHandle);
  CnfPartyRes* FindPartyByTech(TECHTYPE tech, int index);
  bool GetPartnerHandle(TECHTYPE tech, int index, int* handle);
  bool ConnectParty(CnfPartyRes& party);
  bool DisconnectParty(CnfPartyRes& party);
  // Starts the removal of every party this device owns; *started = the count.
  bool RemoveOwnParties(int* started);
  bool EndRemovals(bool ok, int started, DEVSTATE target, int code, const char* text);

  bool OnDevConnect(bool success);
  bool OnDevDisconnect(bool success);
  bool OnPartyAddedEvent(const CSrlEvent& event, bool success);
  bool OnPartyRemovedEvent(const CSrlEvent& event, bool success);
  static int FirstListedParty(const CSrlEvent& event);
  static void OnConfEvent(void* user, const CSrlEvent& event);

  int m_pending = 0;
  DEVSTATE m_target = DEVSTATE_Idle;
  CR4SrlDev m_conf;
  int m_confHandle = -1;
  int m_openTimeout = 0;
  bool m_attached = false;
  char m_name[kNameSize] = {};
};
