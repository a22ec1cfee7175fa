// CDev, links to other devices: listening, and the dependent servers and
// freeze list.
#include <cstdio>
#include <cstring>

#include "dev_internal.h"
#include "velim/devlink.h"
#include "velim/routerinfo.h"

// Dependent servers (proxy servers and provider servers) and the freeze
// list that counts this device's uses of other devices.
namespace {
// Works in two steps: the technology type and index are mapped to a resource type and index, and
// these are looked up among the devices. Either step failing gives false.
bool FindOpenDev(TECHTYPE tech, int index, CDev** dev) {
  const DevLink& link = GetDevLink();
  if (!link.TechToRes || !link.GetDevPtr) return DevLinkMissing("CDevMgr::GetDevPtr");
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = -1;
  return link.TechToRes(tech, index, &res, &resIndex) && link.GetDevPtr(res, resIndex, dev);
}

bool ResOf(TECHTYPE tech, int index, RESTYPE* res, int* resIndex) {
  const DevLink& link = GetDevLink();
  if (!link.TechToRes) return DevLinkMissing("CDevMgr::TechToRes");
  return link.TechToRes(tech, index, res, resIndex);
}

// Both not listening counts as the same.
bool SameListen(bool aListening, TECHTYPE aTech, int aIndex, bool bListening, TECHTYPE bTech,
                int bIndex) {
  // The type and index mean nothing for a device that is not listening, since unlistening leaves
  // the old values in place. They are compared only when both sides listen.
  if (!aListening || !bListening) return aListening == bListening;
  return aTech == bTech && aIndex == bIndex;
}
}  // namespace

// The base answer is no. A device that answers yes must have the proxy server's technology type
// and index in its settings, because the functions below read them from there.
bool CDev::UsesProxyServer() { return false; }

bool CDev::GetDependentServerResType(RESTYPE*) {
  return DEVSTORE(), Err(79, "GetDependentServerResType() is not defined for this device.");
}

// The proxy server named by this device's profile entry, open.
bool CDev::ProxyServer(CDev** server) {
  int tech = 0, index = 0;
  if (!GetDevInt(REGID_ProxyServerTechType, &tech)) return false;
  // A technology type of 0 is the setting for no proxy server.
  if (tech == 0) return DEVSTORE(), Err(82, "No Proxy server defined for this resource");
  return GetDevInt(REGID_ProxyServerTechIndex, &index) &&
         FindOpenDev(static_cast<TECHTYPE>(tech), index, server);
}

// Finds the server in one of two ways: a proxy client reads it from its settings, other devices
// take the resource they listen to. Both then pass the same check of the resource type.
bool CDev::GetDependentServerTech(TECHTYPE* tech, int* index) {
  if (UsesProxyServer()) {
    int t = 0;
    if (!GetDevInt(REGID_ProxyServerTechType, &t)) return false;
    if (t == 0) return DEVSTORE(), Err(82, "No Proxy server defined for this resource");
    if (!GetDevInt(REGID_ProxyServerTechIndex, index)) return false;
    *tech = static_cast<TECHTYPE>(t);
  } else {
    if (!m_bOpen) return DEVSTORE(), Err(56, "Internal error: The device is not open");
    // Without a proxy server the listened-to resource is the sole clue to the server, so there is
    // no answer until the device listens.
    if (!m_bListening)
      return DEVSTORE(), Err(83, "Cannot locate Provider Server when Provider Client is not "
                                 "listening to any resources.");
    *tech = m_eListenTechType;
    *index = m_iListenTechIndex;
  }
  RESTYPE required = RESTYPE_Undefined, res = RESTYPE_Undefined;
  int resIndex = -1;
  if (!GetDependentServerResType(&required) || !ResOf(*tech, *index, &res, &resIndex))
    return false;
  // Being able to name a resource is not enough; it must also be of the type this device depends
  // on. Otherwise the message names both the required type and the one found.
  if (res == required) return true;
  const char* me = ResName(GetResType());
  return DEVSTORE(),
         Err(80, "%s%d encountered an error. %s%d needs to be listening to a %s but it is "
                 "currently listening to %s%d. Please ensure %s%d is listening to a %s.",
             me, m_iResIndex, me, m_iResIndex, ResName(required), ResName(res), resIndex, me,
             m_iResIndex, ResName(required));
}

// Goes one step beyond GetDependentServerTech: the server must also exist as an open device. A
// missing lookup function ends in the same error as a server that is not found.
bool CDev::GetDependentServer(CDev** server) {
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = 0;
  if (!GetDependentServerTech(&tech, &index)) return false;
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = -1;
  if (!ResOf(tech, index, &res, &resIndex)) return false;
  const DevLink& link = GetDevLink();
  if (link.GetDevPtr && link.GetDevPtr(res, resIndex, server)) return true;
  return DEVSTORE(),
         Err(81, "GetDependentServer() Cannot locate an open instance of the %s%d Dependent "
                 "Server for the Dependent Client %s%d. Ensure that an instance of the dependent "
                 "Server has been created and try again.",
             ResName(res), resIndex, ResName(GetResType()), m_iResIndex);
}

// The answer is in has; the return value is false only if it could not be worked out. No server,
// or a listen to another type of resource, is a valid answer and not an error.
bool CDev::HasDependentServer(bool* has) {
  *has = false;
  if (UsesProxyServer()) {
    int tech = 0;
    if (!GetDevInt(REGID_ProxyServerTechType, &tech)) return false;
    *has = tech != 0;
    return true;
  }
  // Returning early also spares a device that is not listening the error that the base
  // GetDependentServerResType reports.
  if (!m_bListening) return true;
  RESTYPE required = RESTYPE_Undefined, res = RESTYPE_Undefined;
  int resIndex = -1;
  if (!GetDependentServerResType(&required) ||
      !ResOf(m_eListenTechType, m_iListenTechIndex, &res, &resIndex))
    return false;
  *has = res == required;
  return true;
}

// Run before each command that uses the proxy server. Both devices must listen to the same
// resource, or both to none; otherwise the command is refused with both names in the message.
bool CDev::CheckProxyListen() {
  CDev* server = nullptr;
  if (!ProxyServer(&server)) return false;
  if (SameListen(server->m_bListening, server->m_eListenTechType,
                 server->m_iListenTechIndex, m_bListening, m_eListenTechType, m_iListenTechIndex))
    return true;
  const char* s = TechName(server->GetTechType());
  const char* c = TechName(GetTechType());
  int si = server->m_iTechIndex, ci = m_iTechIndex;
  return DEVSTORE(), Err(84, "%s%d and %s%d are listening to different resources. Since %s%d is "
                             "a Proxy Server for %s%d they must be listening to the same resource",
                         s, si, c, ci, s, si, c, ci);
}

// Looks the server up anew on each call, as UnfreezeProxyServer does. The setting must therefore
// not change between the two, or the release would go to another device's entry.
bool CDev::FreezeProxyServer() {
  CDev* server = nullptr;
  return ProxyServer(&server) && Freeze(*server);
}

bool CDev::UnfreezeProxyServer() {
  CDev* server = nullptr;
  return ProxyServer(&server) && Unfreeze(*server);
}

// Returns the entry that already counts this device, or else the first free one. An entry is free
// when its count is 0, even if an old type and index are still in it.
bool CDev::FindFreezeEntry(TECHTYPE tech, int index, FREEZEENTRY** entry) {
  FREEZEENTRY* free = nullptr;
  for (FREEZEENTRY& e : m_aFreeze) {
    if (e.iCount != 0 && e.eTechType == tech && e.iTechIndex == index) {
      *entry = &e;
      return true;
    }
    // The free entry is only remembered, since the device's own entry may come later. If entry 0
    // is free and entry 1 counts the device, stopping at entry 0 would list the device twice.
    if (e.iCount == 0 && !free) free = &e;
  }
  if (free) {
    *entry = free;
    return true;
  }
  return DEVSTORE(), Err(85, "Internal error: %s%d freeze list is full", TechName(GetTechType()),
                         m_iTechIndex);
}

// Counts one more use of other. Uses add up in a single entry, so each call needs its own
// Unfreeze, or a ClearFreeze that drops them all.
bool CDev::Freeze(CDev& other) {
  TECHTYPE tech = other.GetTechType();
  int index = other.m_iTechIndex;
  FREEZEENTRY* e = nullptr;
  if (!FindFreezeEntry(tech, index, &e)) return false;
  if (e->iCount < 0)
    return DEVSTORE(), Err(86, "Internal error: %s%d freeze count %d is less than zero",
                           TechName(tech), index, e->iCount);
  // Needed when the entry was free; for an entry found by name this writes the same values again.
  e->eTechType = tech;
  e->iTechIndex = index;
  ++e->iCount;
  return true;
}

// Takes back one use. A released entry keeps its name, which is how a surplus call (error 88) is
// told from a device that was not listed (error 87).
bool CDev::Unfreeze(CDev& other) {
  TECHTYPE tech = other.GetTechType();
  int index = other.m_iTechIndex;
  FREEZEENTRY* named = nullptr;
  for (FREEZEENTRY& e : m_aFreeze) {
    if (e.eTechType != tech || e.iTechIndex != index) continue;
    if (e.iCount > 0) {
      --e.iCount;
      return true;
    }
    // The search goes on past a matching entry with count 0, because a later entry may hold the
    // live count for the same device.
    if (!named) named = &e;
  }
  if (!named)
    return DEVSTORE(), Err(87, "Internal error: Unfreeze %s%d not found in the freeze list",
                           TechName(tech), index);
  return DEVSTORE(), Err(88, "Internal error: Unfreeze %s%d freeze count is already zero",
                         TechName(tech), index);
}

// Drops all uses of other at once, however many there are. Finding none is not an error, which
// lets Reset call it without checking first.
bool CDev::ClearFreeze(CDev& other) {
  for (FREEZEENTRY& e : m_aFreeze)
    if (e.iCount != 0 && e.eTechType == other.GetTechType() && e.iTechIndex == other.m_iTechIndex)
      e.iCount = 0;
  return true;
}

bool CDev::IsFrozenBy(CDev& other, bool* frozen) {
  *frozen = false;
  for (const FREEZEENTRY& e : m_aFreeze)
    if (e.iCount != 0 && e.eTechType == other.GetTechType() && e.iTechIndex == other.m_iTechIndex)
      *frozen = true;
  return true;
}

// True in frozen as soon as one entry has a count. ListenTo and Unlisten refuse to change the
// listen then, because the devices involved rely on it staying the same.
bool CDev::IsFrozen(bool* frozen) {
  *frozen = false;
  for (const FREEZEENTRY& e : m_aFreeze)
    if (e.iCount != 0) *frozen = true;
  return true;
}

// Writes one piece for each counted entry, each with a leading space, so an empty list gives an
// empty string.
bool CDev::DescribeFreezeList(char* buffer, int size) {
  // The zero fill supplies the terminator, since the pieces are copied without one.
  std::memset(buffer, 0, size);
  std::size_t used = 0;
  for (const FREEZEENTRY& e : m_aFreeze) {
    if (e.iCount == 0) continue;
    char piece[100];
    std::snprintf(piece, sizeof piece, " %s%d(cnt=%d)", TechName(e.eTechType), e.iTechIndex,
                  e.iCount);
    std::size_t n = std::strlen(piece);
    // The comparison keeps the last byte for the terminating zero: with a size of 16, 15
    // characters fit and 16 are refused.
    if (used + n >= static_cast<std::size_t>(size))
      return DEVSTORE(), Err(89, "Internal error: Buffer too small to display freeze list.");
    std::memcpy(buffer + used, piece, n);
    used += n;
  }
  return true;
}

// Listening: the routing information, ListenTo, Unlisten and their queries.
namespace {
constexpr int kFreezeTextSize = 1024;
}

// Builds the routing information on first use and returns the same object afterwards. A failed
// build stores nothing, so the next call tries again.
bool CDev::GetRouterInfo(CRouterInfo** info) {
  *info = nullptr;
  if (!m_bOpen) return DEVSTORE(), Err(50, "Internal error: The device is not open GetRouterInfo()");
  if (m_bRouterInfoBuilt) {
    *info = m_pRouterInfo;
    return true;
  }
  CRouterInfoFactory* factory = nullptr;
  CRouterInfo* built = nullptr;
  if (!GetRouterInfoFactory(&factory) || !factory->NewRouterInfo(&built)) return false;
  bool fixed = false;
  if (!built->Open(GetTechType(), m_iTechIndex) || !built->IsFixedListen(&fixed)) {
    // Until it is stored in m_pRouterInfo the object belongs to this function, so each failure
    // after its creation must free it.
    delete built;
    return false;
  }
  // A device with a fixed listen counts as listening from here on, without any ListenTo. The
  // listen fields are thus filled in by the first call that needs the routing information.
  if (fixed) {
    m_bListening = true;
    m_eListenTechType = built->FixedTechType();
    m_iListenTechIndex = built->FixedTechIndex();
  }
  m_pRouterInfo = built;
  m_bRouterInfoBuilt = true;
  *info = built;
  return true;
}

// Asks for the number of ranges first and then fetches them into fixed arrays. No ranges for the
// type leaves inRange false, which is an answer and not a failure.
bool CDev::TargetInRanges(TECHTYPE tech, int index, bool* inRange) {
  *inRange = false;
  CRouterInfo* info = nullptr;
  int count = 0;
  if (!GetRouterInfo(&info) || !info->CanListenToTechIndexRangeCount(tech, &count)) return false;
  // Must come before the fetch, which is not told how large the arrays are.
  if (count > kMaxListenRanges)
    return DEVSTORE(), Err(53, "Internal error: CDev::ListenTo() too many Indexes %d.", count);
  int firsts[kMaxListenRanges], lasts[kMaxListenRanges];
  if (!info->CanListenToTechIndexRanges(tech, firsts, lasts)) return false;
  // Both ends belong to the range: with 1 to 24, index 24 is accepted and 25 is not.
  for (int r = 0; r < count && !*inRange; ++r) *inRange = firsts[r] <= index && index <= lasts[r];
  return true;
}

// Routes this device to another one. The target is resolved first, then come the tests that need
// no switching, and only the last lines start an operation. pending tells whether that operation
// is still running on return.
bool CDev::ListenTo(TECHTYPE tech, int index, bool* pending) {
  *pending = false;
  CRouterInfo* info = nullptr;
  // Called mainly for its effect: for a fixed listen it fills in the listen fields, which the
  // comparison with the current target below relies on.
  if (!GetRouterInfo(&info)) return false;
  const DevLink& link = GetDevLink();
  if (!link.TechToRes || !link.GetDevPtr) return DevLinkMissing("CDevMgr::GetDevPtr");
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = -1;
  CDev* target = nullptr;
  if (!link.TechToRes(tech, index, &res, &resIndex) || !link.GetDevPtr(res, resIndex, &target))
    return false;
  // A target that is itself a proxy client is replaced by its proxy server, so tech and index from
  // here on name the server. The replacement is made once and is not repeated for the server.
  if (target->UsesProxyServer()) {
    int proxyTech = 0;
    if (!target->GetDevInt(REGID_ProxyServerTechType, &proxyTech)) return false;
    if (proxyTech == 0) return DEVSTORE(), Err(82, "No Proxy server defined for this resource");
    if (!target->GetDevInt(REGID_ProxyServerTechIndex, &index)) return false;
    tech = static_cast<TECHTYPE>(proxyTech);
  }
  // Already listening there is a success with nothing to do. This comes before the freeze test, so
  // repeating the current listen works even while the device is in use.
  if (m_bListening && m_eListenTechType == tech && m_iListenTechIndex == index) return true;
  bool frozen = false;
  if (!IsFrozen(&frozen)) return false;
  if (frozen) {
    char users[kFreezeTextSize];
    if (!DescribeFreezeList(users, sizeof users)) return false;
    return DEVSTORE(), Err(52, "This resource, %s%d, is being used by the following "
                               "resources:%s. This resource cannot ListenTo until it is "
                               "released by the resources using it.",
                           ResName(GetResType()), m_iResIndex, users);
  }
  // A proxy client does no switching of its own. It may only adopt the listen its server already
  // has, so the server must be routed first and the client's fields are then simply set.
  if (UsesProxyServer()) {
    CDev* server = nullptr;
    if (!ProxyServer(&server)) return false;
    if (!server->m_bListening || server->m_eListenTechType != tech ||
        server->m_iListenTechIndex != index)
      return DEVSTORE(), Err(51, "Proxy Client %s%d listen must be the same as the Proxy Server "
                                 "%s%d's listen %s%d", TechName(GetTechType()), m_iTechIndex,
                             TechName(server->GetTechType()), server->m_iTechIndex,
                             TechName(tech), index);
    m_bListening = true;
    m_eListenTechType = tech;
    m_iListenTechIndex = index;
    return true;
  }
  // Checked before the operation starts, so an incompatible target is refused without making the
  // device busy.
  bool inRange = false;
  if (!TargetInRanges(tech, index, &inRange)) return false;
  if (!inRange)
    return DEVSTORE(), Err(54, "Device %s %d is incompatible with device %s %d. ListenTo failed.",
                           TechName(GetTechType()), m_iTechIndex, TechName(tech), index);
  if (!OnOperationEntry()) return false;
  // Recorded before DoListen because the completion may come inside that call. The target becomes
  // the current one only in OperationCompleteListen, so a failed listen leaves the old one in
  // force.
  m_ePendingListenTechType = tech;
  m_iPendingListenTechIndex = index;
  return OnOperationExit(DoListen(tech, index), pending);
}

// Refused while the freeze list has a count, like ListenTo. Otherwise it runs as an operation,
// with pending set if it has not finished on return.
bool CDev::Unlisten(bool* pending) {
  *pending = false;
  bool frozen = false;
  if (!IsFrozen(&frozen)) return false;
  if (frozen) {
    char users[kFreezeTextSize];
    if (!DescribeFreezeList(users, sizeof users)) return false;
    return DEVSTORE(), Err(55, "This resource, %s%d, is being used by the following "
                               "resources:%s. This resource cannot Unlisten until it is "
                               "released by the resources using it.",
                           ResName(GetResType()), m_iResIndex, users);
  }
  // The proxy server does the real listening, so a client just drops its own flag and the server's
  // listen stays as it is.
  if (UsesProxyServer()) {
    m_bListening = false;
    return true;
  }
  // If the entry is refused, DoUnlisten and OnOperationExit are not run, so an operation already
  // in progress is left undisturbed.
  return OnOperationEntry() && OnOperationExit(DoUnlisten(), pending);
}

// Makes the target recorded by ListenTo the current one, if the listen succeeded.
bool CDev::OperationCompleteListen(bool result) {
  if (result) {
    m_eListenTechType = m_ePendingListenTechType;
    m_iListenTechIndex = m_iPendingListenTechIndex;
    m_bListening = true;
  }
  // Comes last because it may call the monitor, which then already finds the new listen state.
  return OnOperationComplete(result);
}

// On success clears the pending target and the flag. m_eListenTechType and m_iListenTechIndex keep
// their old values, so readers must look at m_bListening first.
bool CDev::OperationCompleteUnlisten(bool result) {
  if (result) {
    m_ePendingListenTechType = TECHTYPE_Undefined;
    m_iPendingListenTechIndex = -1;
    m_bListening = false;
  }
  return OnOperationComplete(result);
}

bool CDev::IsListening(bool* listening) {
  if (!m_bOpen) return DEVSTORE(), Err(56, "Internal error: The device is not open");
  *listening = m_bListening;
  return true;
}

// Not listening is an error here, not an empty answer; IsListening tells the two apart beforehand.
bool CDev::GetListenedTo(TECHTYPE* tech, int* index) {
  if (!m_bOpen) return DEVSTORE(), Err(56, "Internal error: The device is not open");
  if (!m_bListening) return DEVSTORE(), Err(57, "The device is not listening to any resource.");
  *tech = m_eListenTechType;
  *index = m_iListenTechIndex;
  return true;
}

// The answer is in supported; false as return value means the question could not be answered. Like
// the queries below, it may build the routing information and so take on a fixed listen.
bool CDev::ListenIsSupported(bool* supported) {
  if (!m_bOpen) return DEVSTORE(), Err(58, "Internal error: The device is not open");
  CRouterInfo* info = nullptr;
  return GetRouterInfo(&info) && info->ListenIsSupported(supported);
}

bool CDev::UnlistenIsSupported(bool* supported) {
  if (!m_bOpen) return DEVSTORE(), Err(59, "Internal error: The device is not open");
  CRouterInfo* info = nullptr;
  return GetRouterInfo(&info) && info->UnlistenIsSupported(supported);
}

bool CDev::CanListenToTechTypeCount(int* count) {
  if (!m_bOpen) return DEVSTORE(), Err(60, "Internal error: The device is not open");
  CRouterInfo* info = nullptr;
  return GetRouterInfo(&info) && info->CanListenToTechTypeCount(count);
}

// No array size is passed, so the caller has to make room first, using CanListenToTechTypeCount.
bool CDev::CanListenToTechTypes(TECHTYPE* techs) {
  if (!m_bOpen) return DEVSTORE(), Err(61, "Internal error: The device is not open");
  CRouterInfo* info = nullptr;
  return GetRouterInfo(&info) && info->CanListenToTechTypes(techs);
}

bool CDev::CanListenToTechIndexRangeCount(TECHTYPE tech, int* count) {
  if (!m_bOpen) return DEVSTORE(), Err(62, "Internal error: The device is not open");
  CRouterInfo* info = nullptr;
  return GetRouterInfo(&info) && info->CanListenToTechIndexRangeCount(tech, count);
}

// Fills two parallel arrays: firsts[i] and lasts[i] are the ends of range i. Both need room for
// the count that CanListenToTechIndexRangeCount gives for the same tech.
bool CDev::CanListenToTechIndexRanges(TECHTYPE tech, int* firsts, int* lasts) {
  if (!m_bOpen) return DEVSTORE(), Err(63, "Internal error: The device is not open");
  CRouterInfo* info = nullptr;
  return GetRouterInfo(&info) && info->CanListenToTechIndexRanges(tech, firsts, lasts);
}
