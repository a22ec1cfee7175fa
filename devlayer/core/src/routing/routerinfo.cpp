// CRouterInfo: a device's listen entries and the answers built from them
// and the technology group table.
#include "velim/routerinfo.h"

#include "dev_internal.h"
#include "routergroups.h"
#include "velim/devlink.h"
#include "velim/profile.h"

namespace {
// Profile pairs of one kind, one per resource type in the order Trunk,
// Media, Fax, Conf, VR, TTS: technology at first + 2k, index at first + 2k + 1.
constexpr int kPairsPerKind = 6;

// A single index as a range, first and last equal. With firsts null it is only counted, so
// counting and filling share the code.
bool OneRange(int index, int* firsts, int* lasts, int* count) {
  if (firsts) {
    firsts[*count] = index;
    lasts[*count] = index;
  }
  ++*count;
  return true;
}

// Follows a proxy client's entry to its server's entry; proxy = 0 when none.
bool CdListenEntry(CTechProfile& p, TECHTYPE tech, int index, TECHTYPE* proxy) {
  *proxy = TECHTYPE_Undefined;
  // On success p stands in the entry that holds the listen values: the server's for a proxy
  // client, otherwise the device's own. A stored server technology of 0 counts as no proxy and
  // leaves p where it is.
  bool exists = false;
  if (!p.CdDev(tech, index) || !p.IdExists(REGID_ProxyServerTechType, &exists)) return false;
  if (!exists) return true;
  int serverTech = 0, serverIndex = 0;
  if (!p.GetInt(REGID_ProxyServerTechType, &serverTech) ||
      !p.GetInt(REGID_ProxyServerTechIndex, &serverIndex))
    return false;
  if (serverTech == 0) return true;
  *proxy = static_cast<TECHTYPE>(serverTech);
  return p.CdDev(*proxy, serverIndex);
}

bool ReadPairs(CTechProfile& p, REGID first, LISTENPAIR* pairs, int* count) {
  *count = 0;
  // Relies on consecutive REGID values: for Fax k is 2, so the technology is at first + 4 and the
  // index at first + 5. Absent kinds are skipped and the others packed, so Trunk and Conf alone
  // fill pairs[0] and pairs[1]; the array needs room for six.
  for (int k = 0; k < kPairsPerKind; ++k) {
    REGID techId = static_cast<REGID>(first + 2 * k);
    bool exists = false;
    if (!p.IdExists(techId, &exists)) return false;
    if (!exists) continue;
    int tech = 0, index = 0;
    if (!p.GetInt(techId, &tech) || !p.GetInt(static_cast<REGID>(techId + 1), &index))
      return false;
    const DevLink& link = GetDevLink();
    if (!link.TechToRes) return DevLinkMissing("CDevMgr::TechToRes");
    RESTYPE res = RESTYPE_Undefined;
    int resIndex = -1;
    if (!link.TechToRes(static_cast<TECHTYPE>(tech), index, &res, &resIndex)) return false;
    pairs[(*count)++] = LISTENPAIR{res, static_cast<TECHTYPE>(tech), index};
  }
  return true;
}
}  // namespace

CRouterInfo::CRouterInfo() = default;
CRouterInfo::~CRouterInfo() = default;

bool CRouterInfo::OnOpen() { return true; }
bool CRouterInfo::OnClose() { return true; }
bool CRouterInfo::OnLoadProfile(CTechProfile&) { return true; }

bool RouterInfoFactoryFailed() {
  return ErrStore("routerinfo", __LINE__), Err_(240, "'Factory new RouterInfo failed'");
}

// The group build calls this for each device while it holds its lock, so it reads the profile
// directly and must not depend on the group table. type and proxyServer may be null, bus may not;
// they are written only once every read has worked.
bool CRouterInfo::GetDevListenType(TECHTYPE tech, int index, LISTENBUSTYPE* bus,
                                   LISTENTYPE* type, TECHTYPE* proxyServer) {
  CTechProfile p;
  TECHTYPE proxy = TECHTYPE_Undefined;
  int busValue = 0, typeValue = 0;
  if (!CdListenEntry(p, tech, index, &proxy) || !p.GetInt(REGID_ListenBusType, &busValue) ||
      !p.GetInt(REGID_ListenType, &typeValue))
    return false;
  *bus = static_cast<LISTENBUSTYPE>(busValue);
  if (type) *type = static_cast<LISTENTYPE>(typeValue);
  if (proxyServer) *proxyServer = proxy;
  return true;
}

bool CRouterInfo::LoadProfile() {
  CTechProfile p;
  TECHTYPE proxy = TECHTYPE_Undefined;
  int type = 0, bus = 0;
  bool disabled = false;
  if (!CdListenEntry(p, m_eTechType, m_iTechIndex, &proxy) ||
      !p.GetBool(REGID_UnlistenIsSupported, &m_bUnlistenIsSupported) ||
      !p.GetInt(REGID_ListenType, &type) || !p.GetInt(REGID_ListenBusType, &bus) ||
      !p.GetBool(REGID_RoutingRestrictionsDisabled, &disabled))
    return false;
  m_eListenType = static_cast<LISTENTYPE>(type);
  m_eListenBusType = static_cast<LISTENBUSTYPE>(bus);
  // Zeroed first, so that disabled restrictions mean two empty lists and pairs from an earlier
  // Open no longer count.
  m_iRestrictCount = m_iCanListenCount = 0;
  if (!disabled && (!ReadPairs(p, REGID_RestrictListenTrunkTechType, m_aRestrict,
                               &m_iRestrictCount) ||
                    !ReadPairs(p, REGID_CanListenToTrunkTechType, m_aCanListen,
                               &m_iCanListenCount)))
    return false;
  m_eFixedTechType = TECHTYPE_Undefined;
  m_iFixedTechIndex = -1;
  if (m_eListenType == LISTENTYPE_Fixed) {
    int tech = 0;
    if (!p.GetInt(REGID_FixedListenTechType, &tech) ||
        !p.GetInt(REGID_FixedListenTechIndex, &m_iFixedTechIndex))
      return false;
    m_eFixedTechType = static_cast<TECHTYPE>(tech);
    // With restrictions disabled both counts are 0, so a fixed device whose profile holds such
    // pairs is still accepted.
    if (m_iRestrictCount > 0 || m_iCanListenCount > 0)
      return ERRSTORE(), Err_(1, "Fixed Listen devices cannot have any "
                                 "REGID_RestrictListenTechTypes or REGID_CanListenToTechType "
                                 "specified in the profile.");
  }
  m_bListenIsSupported =
      m_eListenType == LISTENTYPE_Free || m_eListenType == LISTENTYPE_Fixed;
  // Runs last, with the listen fields filled in and p still at the listen entry, but before
  // m_bOpen is set.
  return OnLoadProfile(p);
}

bool CRouterInfo::Open(TECHTYPE tech, int index) {
  if (m_bOpen) return ERRSTORE(), Err_(7, "RouterInfo already open");
  m_eTechType = tech;
  m_iTechIndex = index;
  if (!LoadProfile() || !EnsureTechGroups()) return false;
  // Set before OnOpen so that the hook can call the methods that demand an open object; taken back
  // if the hook fails.
  m_bOpen = true;
  if (OnOpen()) return true;
  m_bOpen = false;
  return false;
}

bool CRouterInfo::Close() {
  if (!m_bOpen) return ERRSTORE(), Err_(8, "Internal error: RouterInfo not open");
  // The hook runs while the object still counts as open. Its failure is returned, but the object
  // is closed all the same.
  bool result = OnClose();
  m_bOpen = false;
  return result;
}

bool CRouterInfo::GetTechType(TECHTYPE* tech) {
  if (!m_bOpen) return ERRSTORE(), Err_(9, "Internal error: RouterInfo not open");
  *tech = m_eTechType;
  return true;
}

bool CRouterInfo::GetTechIndex(int* index) {
  if (!m_bOpen) return ERRSTORE(), Err_(10, "Internal error: RouterInfo not open");
  *index = m_iTechIndex;
  return true;
}

bool CRouterInfo::ListenIsSupported(bool* supported) {
  if (!m_bOpen) return ERRSTORE(), Err_(11, "Internal error: RouterInfo not open");
  *supported = m_bListenIsSupported;
  return true;
}

bool CRouterInfo::UnlistenIsSupported(bool* supported) {
  if (!m_bOpen) return ERRSTORE(), Err_(12, "Internal error: RouterInfo not open");
  *supported = m_bUnlistenIsSupported;
  return true;
}

bool CRouterInfo::IsFixedListen(bool* fixed) {
  if (!m_bOpen) return ERRSTORE(), Err_(13, "Internal error: RouterInfo not open");
  *fixed = m_eListenType == LISTENTYPE_Fixed;
  return true;
}

// One pass over the groups: the technologies (techs may be null) and the
// index ranges of 'tech' (firsts and lasts may be null).
bool CRouterInfo::Query(TECHTYPE tech, TECHTYPE* techs, int* techCount, int* firsts, int* lasts,
                        int* rangeCount) {
  if (!m_bOpen) return ERRSTORE(), Err_(14, "Internal error: RouterInfo not open");
  *techCount = *rangeCount = 0;
  // Build adds the groups technology by technology, so comparing with the last one taken is enough
  // to list a technology once when its devices form several groups.
  TECHTYPE lastTaken = TECHTYPE_Undefined;
  for (int g = 0; g < TechGroupCount(); ++g) {
    const TECHGROUP& group = TechGroup(g);
    bool compatible = false;
    // Free devices match when their bus types are equal or either is LISTENBUSTYPE_None. A fixed
    // device matches groups of its fixed technology and groups whose proxy server has that
    // technology.
    if (m_eListenType == LISTENTYPE_Free)
      compatible = group.eListenType == LISTENTYPE_Free &&
                   (group.eListenBusType == m_eListenBusType ||
                    group.eListenBusType == LISTENBUSTYPE_None ||
                    m_eListenBusType == LISTENBUSTYPE_None);
    else if (m_eListenType == LISTENTYPE_Fixed)
      compatible = group.eTechType == m_eFixedTechType ||
                   group.eProxyServerTechType == m_eFixedTechType;
    if (!compatible) continue;
    if (group.eTechType != lastTaken) {
      if (techs) techs[*techCount] = group.eTechType;
      ++*techCount;
      lastTaken = group.eTechType;
    }
    if (group.eTechType != tech) continue;
    const LISTENPAIR* limit = nullptr;
    // The first restriction for the group's resource type decides. If it names another technology
    // the group gives no range; if it names this one, its single index replaces the group's range:
    // 0-9 restricted to index 4 gives 4-4.
    for (int r = 0; r < m_iRestrictCount && !limit; ++r)
      if (m_aRestrict[r].eResType == group.eResType) limit = &m_aRestrict[r];
    if (limit && limit->eTechType != tech) continue;
    if (limit)
      OneRange(limit->iTechIndex, firsts, lasts, rangeCount);
    else if (m_eListenType == LISTENTYPE_Fixed)
      OneRange(m_iFixedTechIndex, firsts, lasts, rangeCount);
    else {
      // Only firsts is tested, so firsts and lasts must be both null or both set.
      if (firsts) {
        firsts[*rangeCount] = group.iFirst;
        lasts[*rangeCount] = group.iLast;
      }
      ++*rangeCount;
    }
  }
  // These pairs are added without the compatibility test and without looking for a technology
  // already listed, so a technology can appear again here.
  for (int c = 0; c < m_iCanListenCount; ++c) {
    if (techs) techs[*techCount] = m_aCanListen[c].eTechType;
    ++*techCount;
    if (m_aCanListen[c].eTechType == tech)
      OneRange(m_aCanListen[c].iTechIndex, firsts, lasts, rangeCount);
  }
  return true;
}

bool CRouterInfo::CanListenToTechTypeCount(int* count) {
  int ranges = 0;
  // TECHTYPE_Undefined and null range arrays make this a pass for the technologies alone; ranges
  // only satisfies the parameter.
  return Query(TECHTYPE_Undefined, nullptr, count, nullptr, nullptr, &ranges);
}

bool CRouterInfo::CanListenToTechTypes(TECHTYPE* techs) {
  int count = 0, ranges = 0;
  // techs needs room for the number CanListenToTechTypeCount gives, as Query is told no array
  // size.
  return Query(TECHTYPE_Undefined, techs, &count, nullptr, nullptr, &ranges);
}

bool CRouterInfo::CanListenToTechIndexRangeCount(TECHTYPE tech, int* count) {
  int techCount = 0;
  return Query(tech, nullptr, &techCount, nullptr, nullptr, count);
}

bool CRouterInfo::CanListenToTechIndexRanges(TECHTYPE tech, int* firsts, int* lasts) {
  int techCount = 0, count = 0;
  // firsts and lasts each need the size that CanListenToTechIndexRangeCount gives for the same
  // tech; both calls make the same pass, so the numbers agree.
  return Query(tech, nullptr, &techCount, firsts, lasts, &count);
}
