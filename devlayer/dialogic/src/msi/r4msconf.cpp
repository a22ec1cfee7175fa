// CR4MsConf: the MSI board calls of the conference base and the parameters.
#include "r4msconf.h"

#include "msinternal.h"
#include "vendor/msi.h"
#include "velim/enum_names.h"
#include "velim/routerinfo.h"

namespace {

// Only reinterprets the pointer, so CONF_PARTY_DESC must keep the layout of MS_CDT. A field
// changed in one of them alone would corrupt each board call that passes a party.
MS_CDT* AsCdt(CONF_PARTY_DESC* party) { return reinterpret_cast<MS_CDT*>(party); }
const CR4XxConf::TimeslotCodes kTimeslotCodes{"R4MsConfGs", 1, 21, 3};

}  // namespace

// The factory is a single static object shared by all callers, who must not delete it.
bool CR4MsConf::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

// The conference is deleted first because that needs the open board handle. A failed delete is
// ignored, so the board is closed in any case.
CR4MsConf::~CR4MsConf() {
  if (GetBoardHandle() == -1) return;
  if (GetConfId() != -1) ms_delconf(GetBoardHandle(), GetConfId());
  CloseConfBoard(GetBoardHandle());
}

bool CR4MsConf::OpenConfBoard(const char* name, int* handle) {
  *handle = ms_open(name, 0);
  // A failed open is stored as -1, the value the destructor takes to mean that no board is open.
  if (*handle < 0) return *handle = -1, MSCERR(), ApiErr(1);
  return true;
}

bool CR4MsConf::CloseConfBoard(int handle) {
  if (ms_close(handle) != 0) return MSCERR(), ApiErr(2);
  return true;
}

bool CR4MsConf::DoEstablishConf(int handle, CONF_PARTY_DESC* party, int count, int attr, int* confId) {
  if (ms_estconf(handle, AsCdt(party), count, attr, confId) != 0) return MSCERR(), ApiErr(7);
  return true;
}

bool CR4MsConf::DoDeleteConf(int handle, int confId) {
  if (ms_delconf(handle, confId) != 0) return MSCERR(), ApiErr(3);
  return true;
}

bool CR4MsConf::DoAddToConf(int handle, int confId, CONF_PARTY_DESC* party) {
  if (ms_addtoconf(handle, confId, AsCdt(party)) != 0) return MSCERR(), ApiErr(4);
  return true;
}

bool CR4MsConf::DoRemoveFromConf(int handle, int confId, CONF_PARTY_DESC* party) {
  if (ms_remfromconf(handle, confId, AsCdt(party)) != 0) return MSCERR(), ApiErr(5);
  return true;
}

bool CR4MsConf::DoSetPartyAttributes(int handle, int confId, CONF_PARTY_DESC* party) {
  if (ms_setcde(handle, confId, AsCdt(party)) != 0) return MSCERR(), ApiErr(6);
  return true;
}

bool CR4MsConf::DoSetInt(REGID id, const int* indexes, int count, int value) {
  // The two party registers take one index, the party or its time slot; the conference-wide ones
  // take none.
  const int wanted = id == REGID_R4ConfPartyAttrBits || id == REGID_R4ConfPartySCBAttrBits ? 1 : 0;
  const bool known = id == REGID_R4ConfAttrBits || id == REGID_R4ConfAddPartyAttrBits ||
                     id == REGID_R4ConfPartyAttrBits || id == REGID_R4ConfPartySCBAttrBits;
  if (!known) return MSCGSERR(), Err(243, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != wanted) return MSCGSERR(), Err(242, "'Device RegId not supported' Bad nr. input params (%d)", count);
  // This register and the next only store a value in the base, while the two party registers
  // change the board at once.
  if (id == REGID_R4ConfAttrBits) {
    SetConfAttrBits(value);
  } else if (id == REGID_R4ConfAddPartyAttrBits) {
    SetAddPartyAttrBits(value);
  } else if (id == REGID_R4ConfPartyAttrBits) {
    CONFPARTYPARAMS params{};
    CONF_PARTY_DESC desc{};
    // The descriptor is rebuilt from the party's stored parameters, so only the attributes differ
    // from what the board was given.
    if (!GetPartyParams(indexes[0], &params) || !MakePartyDescriptor(params, &desc)) return false;
    desc.chan_attr = value;
    if (ms_setcde(GetBoardHandle(), GetConfId(), AsCdt(&desc)) != 0) return MSCGSERR(), ApiErr(2);
  } else {
    // Here the index is itself the bus time slot, as MSPN_TS tells the board, so no party is
    // looked up.
    MS_CDT desc{indexes[0], MSPN_TS, value};
    if (ms_setcde(GetBoardHandle(), GetConfId(), &desc) != 0) return MSCGSERR(), ApiErr(5);
  }
  return OperationComplete(true);
}

// Reading this register has an effect: it adds a time slot to the conference, with both indexes
// handed to AddTimeslot, which fills in the value.
bool CR4MsConf::DoGetInt(REGID id, const int* indexes, int count, int* value) {
  if (id != REGID_R4ConfAddTimeslot) return MSCGSERR(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 2) return MSCGSERR(), Err(244, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!AddTimeslot(indexes[0], indexes[1], kTimeslotCodes, value)) return false;
  return OperationComplete(true);
}
