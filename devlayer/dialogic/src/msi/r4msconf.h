// CR4MsConf: a conference on an MSI station board. The conference base runs
// every command; this class supplies the board calls and its parameters.
// Stations of the same board join without a bus connection. Errors are
// reported under the source "R4MsConf", those of the parameters under
// "R4MsConfGs".
#pragma once
#include "confboard.h"

class CR4MsConf : public CR4XxConf {
 public:
  CR4MsConf() = default;
  ~CR4MsConf() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4MsConf; }
  static RESTYPE GetClassResType() { return RESTYPE_Conf; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  TECHTYPE GetTechType() override { return TECHTYPE_R4MsConf; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoEventNotify(const CEvent&) override { return true; }
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;

  bool OpenConfBoard(const char* name, int* handle) override;
  bool CloseConfBoard(int handle) override;
  bool DoEstablishConf(int handle, CONF_PARTY_DESC* party, int count, int attr, int* confId) override;
  bool DoDeleteConf(int handle, int confId) override;
  bool DoAddToConf(int handle, int confId, CONF_PARTY_DESC* party) override;
  bool DoRemoveFromConf(int handle, int confId, CONF_PARTY_DESC* party) override;
  bool DoSetPartyAttributes(int handle, int confId, CONF_PARTY_DESC* party) override;
};
