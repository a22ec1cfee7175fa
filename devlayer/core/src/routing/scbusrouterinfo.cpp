// CScBusRouterInfo: router information of the SC-bus devices, with the
// lookup of the time slot on which a device transmits.
#include "dev_internal.h"
#include "velim/profile.h"
#include "velim/routerinfo.h"

namespace {
// Null until SetReadConfTableSlot installs a reader. GetScBusTransmitSlot tests it before the
// call, so a conference lookup without a reader ends in an error.
ReadConfTableSlotFn g_readConfTableSlot = nullptr;
}

void SetReadConfTableSlot(ReadConfTableSlotFn fn) { g_readConfTableSlot = fn; }

CScBusRouterInfo::~CScBusRouterInfo() = default;

bool CScBusRouterInfo::GetScBusTransmitSlot(TECHTYPE tech, int index, int* slot) {
  if (tech == TECHTYPE_R4MsConf || tech == TECHTYPE_R4DcbConf) {
    if (!g_readConfTableSlot) return DevLinkMissing("the conference table");
    return g_readConfTableSlot(m_eTechType, m_iTechIndex, slot);
  }
  CTechProfile p;
  bool exists = false;
  if (!p.CdDev(tech, index) || !p.IdExists(REGID_ProxyServerTechType, &exists)) return false;
  // A device with a proxy server has its slot looked up at the server: CdDev moves the profile
  // position to the server's entry, and the read at the end works on whichever entry is current.
  if (exists) {
    int serverTech = 0, serverIndex = 0;
    if (!p.GetInt(REGID_ProxyServerTechType, &serverTech) ||
        !p.GetInt(REGID_ProxyServerTechIndex, &serverIndex) ||
        !p.CdDev(static_cast<TECHTYPE>(serverTech), serverIndex))
      return false;
  }
  *slot = 0;
  return p.GetInt(REGID_ScBusTransmitSlot, slot);
}
