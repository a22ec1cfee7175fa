// CTechScanner: one technology's scan and the writers of listen and routing
// entries that the scanners share.
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/scanmgr.h"

#define TECHSCANSTORE() ErrStore("techscanner", __LINE__)

namespace {
// Restriction and can-listen-to identifiers of each resource type, by RESTYPE.
struct PairIds {
  // The brace lists in LookupPair fill these by position, so a change of order here must be made
  // there too.
  REGID restrictType, restrictIndex, canListenType, canListenIndex;
};

// One switch serves both public lookups, so a new resource type needs a single case here. For an
// unknown type ids stays unwritten, and the caller must not read it; each caller raises its own
// error.
bool LookupPair(RESTYPE res, PairIds* ids) {
  switch (res) {
    case RESTYPE_Trunk: *ids = {REGID_RestrictListenTrunkTechType, REGID_RestrictListenTrunkTechIndex,
                                REGID_CanListenToTrunkTechType, REGID_CanListenToTrunkTechIndex}; return true;
    case RESTYPE_Media: *ids = {REGID_RestrictListenMediaTechType, REGID_RestrictListenMediaTechIndex,
                                REGID_CanListenToMediaTechType, REGID_CanListenToMediaTechIndex}; return true;
    case RESTYPE_Fax: *ids = {REGID_RestrictListenFaxTechType, REGID_RestrictListenFaxTechIndex,
                              REGID_CanListenToFaxTechType, REGID_CanListenToFaxTechIndex}; return true;
    case RESTYPE_VR: *ids = {REGID_RestrictListenVrTechType, REGID_RestrictListenVrTechIndex,
                             REGID_CanListenToVrTechType, REGID_CanListenToVrTechIndex}; return true;
    case RESTYPE_TTS: *ids = {REGID_RestrictListenTtsTechType, REGID_RestrictListenTtsTechIndex,
                              REGID_CanListenToTtsTechType, REGID_CanListenToTtsTechIndex}; return true;
    case RESTYPE_Conf: *ids = {REGID_RestrictListenConfTechType, REGID_RestrictListenConfTechIndex,
                               REGID_CanListenToConfTechType, REGID_CanListenToConfTechIndex}; return true;
    default: return false;
  }
}

// The tech being scanned names the failing entry in error 2's text.
TECHTYPE g_canListenTech = TECHTYPE_Undefined;
}  // namespace

CTechScanner::~CTechScanner() = default;

bool CTechScanner::DoPostScan() { return true; }

bool CTechScanner::Scan(CTechProfile& profile) {
  // Stored first because DoScan and DoPostScan do not get the profile as an argument.
  m_pProfile = &profile;
  int n = 0;
  if (!DoScan(0, &n)) return false;
  // With no devices found, none of the three values is written, yet DoPostScan still runs.
  if (n != 0 && !(profile.SetTechInt(GetTechType(), REGID_DevCount, n) &&
                  profile.SetTechInt(GetTechType(), REGID_TechType, GetTechType()) &&
                  profile.SetTechInt(GetTechType(), REGID_ResType, GetResType())))
    return false;
  return DoPostScan();
}

// The outputs are set on success alone; SetRestrictedListen relies on the false result to stop
// before it uses them.
bool CTechScanner::TechTypeToRestrictRegid(RESTYPE res, REGID* typeId, REGID* indexId) {
  PairIds ids;
  if (!LookupPair(res, &ids))
    return TECHSCANSTORE(), Err_(1, "Internal error: TechTypeToRestrictRegid() %d is not a known ResType",
                                 static_cast<int>(res));
  *typeId = ids.restrictType;
  *indexId = ids.restrictIndex;
  return true;
}

// Has no parameter for the technology, so the error text takes it from g_canListenTech.
// SetCanListenTo sets that variable; a direct call reports the technology of the last such call,
// or TECHTYPE_Undefined before the first.
bool CTechScanner::TechTypeToCanListenToRegid(RESTYPE res, REGID* typeId, REGID* indexId) {
  PairIds ids;
  if (!LookupPair(res, &ids))
    return TECHSCANSTORE(), Err_(2, "Internal error: TechTypeToCanListenToRegid() %d is not a known "
                                    "ResType (Tech=%s)", static_cast<int>(res),
                                 TechTypeToStr(g_canListenTech));
  *typeId = ids.canListenType;
  *indexId = ids.canListenIndex;
  return true;
}

// Writes the three values that make up a listen entry, with the bus chosen by the caller. As in
// the other writers, && stops at the first failed write and leaves the earlier ones in the
// profile.
bool CTechScanner::SetFreeListen(CTechProfile& p, TECHTYPE tech, int index, LISTENBUSTYPE bus,
                                 bool unlistenSupported) {
  return p.SetDevInt(tech, index, REGID_ListenType, LISTENTYPE_Free) &&
         p.SetDevInt(tech, index, REGID_ListenBusType, bus) &&
         p.SetDevBool(tech, index, REGID_UnlistenIsSupported, unlistenSupported);
}

// The device is tied to one target, so there is no bus and no unlisten. The target needs both its
// type and its index, which together name a device.
bool CTechScanner::SetFixedListen(CTechProfile& p, TECHTYPE tech, int index, TECHTYPE target,
                                  int targetIndex) {
  return p.SetDevInt(tech, index, REGID_ListenType, LISTENTYPE_Fixed) &&
         p.SetDevInt(tech, index, REGID_ListenBusType, LISTENBUSTYPE_None) &&
         p.SetDevBool(tech, index, REGID_UnlistenIsSupported, false) &&
         p.SetDevInt(tech, index, REGID_FixedListenTechType, target) &&
         p.SetDevInt(tech, index, REGID_FixedListenTechIndex, targetIndex);
}

// Writes the bus type and the unlisten flag as well, so the entry has the same values as the other
// listen kinds and a reader finds each of them.
bool CTechScanner::SetNoListen(CTechProfile& p, TECHTYPE tech, int index) {
  return p.SetDevInt(tech, index, REGID_ListenType, LISTENTYPE_None) &&
         p.SetDevInt(tech, index, REGID_ListenBusType, LISTENBUSTYPE_None) &&
         p.SetDevBool(tech, index, REGID_UnlistenIsSupported, false);
}

// Free listening without a bus: the entry differs from that of SetNoListen in ListenType alone,
// and from that of SetFreeListen by its fixed LISTENBUSTYPE_None.
bool CTechScanner::SetVirtualListen(CTechProfile& p, TECHTYPE tech, int index) {
  return p.SetDevInt(tech, index, REGID_ListenType, LISTENTYPE_Free) &&
         p.SetDevInt(tech, index, REGID_ListenBusType, LISTENBUSTYPE_None) &&
         p.SetDevBool(tech, index, REGID_UnlistenIsSupported, false);
}

// Once the type is present, CScBusRouterInfo::GetScBusTransmitSlot follows it to the server and
// fails if the index cannot be read, so the two values belong together.
bool CTechScanner::SetProxyServer(CTechProfile& p, TECHTYPE tech, int index, TECHTYPE server,
                                  int serverIndex) {
  return p.SetDevInt(tech, index, REGID_ProxyServerTechType, server) &&
         p.SetDevInt(tech, index, REGID_ProxyServerTechIndex, serverIndex);
}

// For a device with a proxy server the slot has to be set on the server's entry, since that is
// where GetScBusTransmitSlot reads it.
bool CTechScanner::SetScBusTimeSlot(CTechProfile& p, TECHTYPE tech, int index, int slot) {
  return p.SetDevInt(tech, index, REGID_ScBusTransmitSlot, slot);
}

// The resource type picks the pair of identifiers: RESTYPE_Fax stores the target in
// RestrictListenFaxTechType and RestrictListenFaxTechIndex. Each type has its own pair, so a Fax
// and a Trunk restriction can stand on one device. RoutingRestrictionsDisabled is cleared last,
// after the target has been written.
bool CTechScanner::SetRestrictedListen(CTechProfile& p, TECHTYPE tech, int index, RESTYPE res,
                                       TECHTYPE target, int targetIndex) {
  REGID typeId, indexId;
  return TechTypeToRestrictRegid(res, &typeId, &indexId) &&
         p.SetDevInt(tech, index, typeId, target) && p.SetDevInt(tech, index, indexId, targetIndex) &&
         p.SetDevBool(tech, index, REGID_RoutingRestrictionsDisabled, false);
}

bool CTechScanner::SetCanListenTo(CTechProfile& p, TECHTYPE tech, int index, RESTYPE res,
                                  TECHTYPE target, int targetIndex) {
  REGID typeId, indexId;
  // Must be set before the lookup, whose error text reads it.
  g_canListenTech = tech;
  return TechTypeToCanListenToRegid(res, &typeId, &indexId) &&
         p.SetDevInt(tech, index, typeId, target) && p.SetDevInt(tech, index, indexId, targetIndex);
}
