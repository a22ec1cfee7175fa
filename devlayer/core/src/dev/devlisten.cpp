// Listening: the routing information, ListenTo, Unlisten and their queries.
#include "dev_internal.h"
#include "velim/devlink.h"
#include "velim/routerinfo.h"

namespace {
constexpr int kFreezeTextSize = 1024;
}

// Builds the routing information on the first call and returns the same object afterwards. Callers
// share it and must not delete it.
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
    // A failed build is not cached, so the next call tries again.
    delete built;
    return false;
  }
  // A device with a fixed listen counts as listening as soon as this information is built, without
  // any ListenTo.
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

bool CDev::TargetInRanges(TECHTYPE tech, int index, bool* inRange) {
  *inRange = false;
  CRouterInfo* info = nullptr;
  int count = 0;
  if (!GetRouterInfo(&info) || !info->CanListenToTechIndexRangeCount(tech, &count)) return false;
  // Checked before the arrays are filled, because CanListenToTechIndexRanges is given no size.
  if (count > kMaxListenRanges)
    return DEVSTORE(), Err(53, "Internal error: CDev::ListenTo() too many Indexes %d.", count);
  int firsts[kMaxListenRanges], lasts[kMaxListenRanges];
  if (!info->CanListenToTechIndexRanges(tech, firsts, lasts)) return false;
  // Both ends belong to the range: with first 0 and last 3, index 3 is accepted and 4 is not. No
  // ranges at all means not in range, which is still a successful call.
  for (int r = 0; r < count && !*inRange; ++r) *inRange = firsts[r] <= index && index <= lasts[r];
  return true;
}

// True with pending set means the listen has only been started. All refusals come before
// OnOperationEntry, so none of them leaves an operation open.
bool CDev::ListenTo(TECHTYPE tech, int index, bool* pending) {
  *pending = false;
  CRouterInfo* info = nullptr;
  if (!GetRouterInfo(&info)) return false;
  const DevLink& link = GetDevLink();
  if (!link.TechToRes || !link.GetDevPtr) return DevLinkMissing("CDevMgr::GetDevPtr");
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = -1;
  CDev* target = nullptr;
  if (!link.TechToRes(tech, index, &res, &resIndex) || !link.GetDevPtr(res, resIndex, &target))
    return false;
  // A target that uses a proxy server is replaced by that server, so every later check, error text
  // and stored target refers to the server's technology type and index.
  if (target->UsesProxyServer()) {
    int proxyTech = 0;
    if (!target->GetDevInt(REGID_ProxyServerTechType, &proxyTech)) return false;
    if (proxyTech == 0) return DEVSTORE(), Err(82, "No Proxy server defined for this resource");
    if (!target->GetDevInt(REGID_ProxyServerTechIndex, &index)) return false;
    tech = static_cast<TECHTYPE>(proxyTech);
  }
  // Repeating the current listen succeeds before the freeze check, so even a frozen device may do
  // it.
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
  // A proxy client starts no routing of its own: it only records the target its server already
  // listens to, so the server must listen first.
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
  bool inRange = false;
  if (!TargetInRanges(tech, index, &inRange)) return false;
  if (!inRange)
    return DEVSTORE(), Err(54, "Device %s %d is incompatible with device %s %d. ListenTo failed.",
                           TechName(GetTechType()), m_iTechIndex, TechName(tech), index);
  if (!OnOperationEntry()) return false;
  // Stored before DoListen because completion copies them into the current target, and after the
  // entry check so that a refused call does not overwrite an earlier pending target.
  m_ePendingListenTechType = tech;
  m_iPendingListenTechIndex = index;
  return OnOperationExit(DoListen(tech, index), pending);
}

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
  // For a proxy client only its own flag is cleared; the server goes on listening.
  if (UsesProxyServer()) {
    m_bListening = false;
    return true;
  }
  return OnOperationEntry() && OnOperationExit(DoUnlisten(), pending);
}

// On success the pending target becomes the current one before OnOperationComplete runs, so code
// reached from there sees the new listen. On failure the previous listen stays as it was.
bool CDev::OperationCompleteListen(bool result) {
  if (result) {
    m_eListenTechType = m_ePendingListenTechType;
    m_iListenTechIndex = m_iPendingListenTechIndex;
    m_bListening = true;
  }
  return OnOperationComplete(result);
}

bool CDev::OperationCompleteUnlisten(bool result) {
  if (result) {
    m_ePendingListenTechType = TECHTYPE_Undefined;
    m_iPendingListenTechIndex = -1;
    // The current type and index keep their old values; they mean something only while
    // m_bListening is true.
    m_bListening = false;
  }
  return OnOperationComplete(result);
}

bool CDev::IsListening(bool* listening) {
  if (!m_bOpen) return DEVSTORE(), Err(56, "Internal error: The device is not open");
  *listening = m_bListening;
  return true;
}

// Not listening is an error here rather than an empty answer, and the outputs are then left
// untouched.
bool CDev::GetListenedTo(TECHTYPE* tech, int* index) {
  if (!m_bOpen) return DEVSTORE(), Err(56, "Internal error: The device is not open");
  if (!m_bListening) return DEVSTORE(), Err(57, "The device is not listening to any resource.");
  *tech = m_eListenTechType;
  *index = m_iListenTechIndex;
  return true;
}

// Like the queries below, this may build the routing information first, and so may mark a fixed
// listen.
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

// No size is passed, so the array must have room for the number given by CanListenToTechTypeCount.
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

// Each array needs room for the number from CanListenToTechIndexRangeCount; entries at the same
// position form one range.
bool CDev::CanListenToTechIndexRanges(TECHTYPE tech, int* firsts, int* lasts) {
  if (!m_bOpen) return DEVSTORE(), Err(63, "Internal error: The device is not open");
  CRouterInfo* info = nullptr;
  return GetRouterInfo(&info) && info->CanListenToTechIndexRanges(tech, firsts, lasts);
}
