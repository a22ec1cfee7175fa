// CR4CnfConf: the shared pool of board conferences and parties, the open
// that builds it and binds a device to its conference, and the handlers of
// the board's, the parties' and the members' events.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "cnfinternal.h"
#include "sharedboard.h"
#include "srlbinding.h"
#include "srlevent.h"
#include "vendor/cnf.h"
#include "vendor/devmgmt.h"
#include "velim/devlink.h"
#include "velim/routerinfo.h"

namespace {

// Sixteen bytes hold the longest name OpenCnfBoard can print: "cnfB" is 4 characters, the longest
// int ("-2147483648") is 11, and the terminator makes 16.
constexpr int kBoardNameSize = 16;

bool IsDisconnectEvent(long type) { return type == DMEV_DISCONNECT || type == DMEV_DISCONNECT_FAIL; }

}  // namespace

// Built on first use. Callers that read or change the state hold g_confPartyLock, because the
// library's handlers and the devices' own calls share it.
CnfPoolState& CnfPool() {
  static CnfPoolState state;
  return state;
}

// The factory is a function-local static shared by every caller, so the pointer handed out must
// not be deleted.
bool CR4CnfConf::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

// Copies the records under the lock, so later changes to the pool don't show in the result.
std::vector<CnfPartyRes> CR4CnfConf::PoolSnapshot() {
  CCritSecLock lock(g_confPartyLock);
  std::vector<CnfPartyRes> out;
  if (CnfPool().partyMap)
    for (auto& [name, rec] : *CnfPool().partyMap) out.push_back(*rec);
  return out;
}

// The first device finds no board handle and requests the whole pool; later ones find the handle
// set and skip straight to the check of the maps. If every entry has already been reported the
// device binds at once, otherwise OnTechTimer decides later.
bool CR4CnfConf::DoOpen() {
  int needed = 0;
  if (!GetDevStr(REGID_DialogicDevName, m_name, sizeof m_name, &needed) ||
      !GetDevInt(REGID_R4CnfConfOpenTimeout, &m_openTimeout))
    return false;
  // Held to the end of the open, so that two devices opening together can't both see boardHandle
  // at -1 and build the pool twice.
  CCritSecLock lock(g_confPartyLock);
  CnfPoolState& pool = CnfPool();
  if (pool.boardHandle == -1) {
    if (!OpenCnfBoard()) return false;
    if (!pool.confMap && !OpenConferences()) return false;
    if (!pool.partyMap && !OpenParties()) return false;
  }
  if (!pool.confMap || !pool.partyMap)
    return CNFERR(), Err(19, "Internal error - no confdevmap/partydevmap on open");
  if (PoolComplete()) return AttachConference();
  // BoardSrlHandler only fills the maps and doesn't finish a waiting open, so the count is checked
  // again just once, when this timer fires. A negative timeout is taken as 0.
  return SetTechTimer(kOpenTimer, static_cast<UINT>(std::max(m_openTimeout, 0)));
}

bool CR4CnfConf::OpenCnfBoard() {
  int board = 0;
  if (!GetDevInt(REGID_BoardIndex, &board)) return false;
  char name[kBoardNameSize];
  std::snprintf(name, sizeof name, "cnfB%d", board);
  // Set before the device is fetched, so that the handler is in place for events raised while the
  // board opens.
  CSharedDeviceMgr::SetCnfEventHandler(&CR4CnfConf::BoardSrlHandler);
  CSharedDevice* shared = nullptr;
  int handle = -1;
  if (!CSharedDeviceMgr::GetDevice(SHAREDDEV_Cnf, name, &shared) || !shared->GetHandle(&handle)) return false;
  CnfPool().boardHandle = handle;
  CnfPool().boardName = name;
  return true;
}

// Only requests the conferences: their names and handles arrive later in CNFEV_OPEN_CONF events,
// which BoardSrlHandler puts into confMap. The map must therefore exist before the first request.
bool CR4CnfConf::OpenConferences() {
  CnfPoolState& pool = CnfPool();
  const DevLink& link = GetDevLink();
  int count = 0;
  if (!link.GetTechDevCount || !link.GetTechDevCount(TECHTYPE_R4CnfConf, &count) || count < 1)
    return CNFERR(), Err(15, "Internal error: no cnf devices");
  // PoolComplete and OpenParties measure against this count, so it is set before either runs.
  pool.devCount = count;
  pool.confMap = new (std::nothrow) std::map<std::string, int>;
  if (!pool.confMap) return CNFERR(), Err(16, "CR4CnfConf, exception creating conference map!");
  for (int i = 0; i < count; ++i)
    if (cnf_OpenConference(pool.boardHandle, nullptr, nullptr, nullptr) == -1) return CNFERR(), ApiErr(42);
  return true;
}

// Requests two parties per device and relies on devCount from OpenConferences. With 4 devices, 4
// conferences and 8 parties are expected.
bool CR4CnfConf::OpenParties() {
  CnfPoolState& pool = CnfPool();
  pool.partyMap = new (std::nothrow) std::map<std::string, CnfPartyRes*>;
  if (!pool.partyMap) return CNFERR(), Err(17, "CR4CnfConf, exception creating party map!");
  for (int i = 0; i < 2 * pool.devCount; ++i)
    if (cnf_OpenParty(pool.boardHandle, nullptr, nullptr, nullptr) == -1) return CNFERR(), ApiErr(43);
  return true;
}

// Counts the entries that have really been reported, not the requests made. With devCount 4, a map
// of 4 conferences and one of 7 parties is still incomplete.
bool CR4CnfConf::PoolComplete() {
  const CnfPoolState& pool = CnfPool();
  return pool.confMap && pool.partyMap && static_cast<int>(pool.confMap->size()) == pool.devCount &&
         static_cast<int>(pool.partyMap->size()) == 2 * pool.devCount;
}

// The user pointer is the "this" that AttachConference passed to Attach, so the device has to
// detach before it is destroyed.
void CR4CnfConf::OnConfEvent(void* user, const CSrlEvent& event) {
  CDev::StaticOnTechEvent(static_cast<CR4CnfConf*>(user), event);
}

// Needs a complete pool and the caller's lock. The conference is found by exact match of the
// profile name with the name the board reported.
bool CR4CnfConf::AttachConference() {
  auto found = CnfPool().confMap->find(m_name);
  if (found == CnfPool().confMap->end())
    return CNFERR(), Err(18, "Exception looking up '%s' in conf device map", m_name);
  if (!m_conf.Attach(&CR4CnfConf::OnConfEvent, this, found->second, nullptr, 0)) return false;
  m_confHandle = found->second;
  if (!SetState(DEVSTATE_Idle, true, "R4CnfConf", __LINE__)) return false;
  // A device counts once however often it reopens: m_attached stays set through DoClose, and the
  // destructor takes the count back.
  if (!m_attached) ++CnfPool().attached;
  m_attached = true;
  return true;
}

bool CR4CnfConf::OnTechTimer(int timer) {
  if (timer != kOpenTimer) return CNFERR(), Err_(14, "Undefined Timer index=%d", timer);
  // Makes the timer one-shot: the open is decided now, either by binding or by going to the closed
  // state.
  KillTechTimer(kOpenTimer);
  CCritSecLock lock(g_confPartyLock);
  const CnfPoolState& pool = CnfPool();
  if (!pool.confMap || !pool.partyMap) return false;
  if (PoolComplete()) return AttachConference();
  CNFERR(), Err(12, "Error opening cnf conference, opened %d conferences and %d parties, expected %d/%d",
                static_cast<int>(pool.confMap->size()), static_cast<int>(pool.partyMap->size()), pool.devCount,
                2 * pool.devCount);
  return SetState(DEVSTATE_Closed, false, "R4CnfConf", __LINE__);
}

// Lets go of the conference's events but keeps the device's share in the pool, so closing the last
// open device doesn't close the board.
bool CR4CnfConf::DoClose() {
  CCritSecLock lock(g_confPartyLock);
  m_conf.Detach();
  return SetState(DEVSTATE_Closed, true, "R4CnfConf", __LINE__);
}

CR4CnfConf::~CR4CnfConf() {
  CCritSecLock lock(g_confPartyLock);
  m_conf.Detach();
  // A device that never attached stops at the first test and leaves the count alone. With two
  // attached devices, destroying one gives 1 and the pool stays; destroying the other gives 0 and
  // closes it.
  if (m_attached && --CnfPool().attached == 0) TearDownPool();
}

void CR4CnfConf::ShutdownPool() {
  CCritSecLock lock(g_confPartyLock);
  // Devices destroyed after this count down from 0 to -1 and so don't start a second teardown.
  CnfPool().attached = 0;
  TearDownPool();
}

// Conferences and parties were opened on the board's handle, so the board goes last. Each step
// returns early when its part is already gone, which makes a repeated call harmless. The caller
// holds the lock.
void CR4CnfConf::TearDownPool() {
  CloseConferences();
  CloseParties();
  CloseCnfBoard();
}

void CR4CnfConf::CloseConferences() {
  CnfPoolState& pool = CnfPool();
  if (!pool.confMap) return;
  for (auto& [name, handle] : *pool.confMap) cnf_CloseConference(handle, nullptr);
  delete pool.confMap;
  // A null map is what tells BoardSrlHandler to drop late open events, and tells DoOpen to build
  // the map again.
  pool.confMap = nullptr;
}

void CR4CnfConf::CloseParties() {
  CnfPoolState& pool = CnfPool();
  if (!pool.partyMap) return;
  for (auto& [name, rec] : *pool.partyMap) {
    // The handler is disabled before the party is closed and its record freed, since
    // PartySrlHandler works on that record.
    SrlDisableHandler(rec->partyHandle, &CR4CnfConf::PartySrlHandler);
    cnf_CloseParty(rec->partyHandle, nullptr);
    delete rec;
  }
  delete pool.partyMap;
  pool.partyMap = nullptr;
}

void CR4CnfConf::CloseCnfBoard() {
  CnfPoolState& pool = CnfPool();
  if (pool.boardHandle == -1) return;
  CSharedDevice* shared = nullptr;
  // The shared device is looked up again by the name saved at opening, because the pool keeps just
  // its handle and name.
  if (CSharedDeviceMgr::GetDevice(SHAREDDEV_Cnf, pool.boardName, &shared) && shared->IsOpen()) shared->Close();
  pool.boardHandle = -1;
}

// Turns the board's open events into pool entries. The board's own open needs no action and
// returns 0; types it doesn't handle return 1.
long CR4CnfConf::BoardSrlHandler() {
  CCritSecLock lock(g_confPartyLock);
  CnfPoolState& pool = CnfPool();
  const long type = SrlEventType();
  if (type == CNFEV_OPEN) return 0;
  if (type != CNFEV_OPEN_CONF && type != CNFEV_OPEN_PARTY) return 1;
  const bool conference = type == CNFEV_OPEN_CONF;
  // An open event can arrive after the teardown has deleted the map; it is reported and dropped.
  if (conference ? !pool.confMap : !pool.partyMap) {
    CNFERR();
    if (conference) Warn_(5, "Conference open event but no ConfDevMap");
    else Warn_(52, "Conference open event but no PartyDevMap");
    return 0;
  }
  const auto* info = static_cast<const CNF_OPEN_INFO*>(SrlEventData());
  if (!info || !info->szDeviceName) {
    CNFERR();
    if (conference) Warn_(50, "Invalid data for conference open event");
    else Warn_(53, "Invalid data for party open event");
    return 0;
  }
  // Nothing may be thrown back into the library's thread: a failed entry is
  // reported and the device is left out of the pool.
  if (conference) {
    try {
      (*pool.confMap)[info->szDeviceName] = info->nDeviceHandle;
    } catch (...) {
      CNFERR(), Err_(51, "Exception adding '%s' to conference device map", info->szDeviceName);
    }
    return 0;
  }
  CnfPartyRes* rec = nullptr;
  try {
    // The unique_ptr owns the record until the map has taken it, so an exception during the
    // insertion frees it.
    auto made = std::make_unique<CnfPartyRes>();
    made->partyHandle = info->nDeviceHandle;
    (*pool.partyMap)[info->szDeviceName] = made.get();
    rec = made.release();
  } catch (...) {
    CNFERR(), Err_(6, "Exception adding '%s' to party device map", info->szDeviceName);
    return 0;
  }
  if (SrlEnableHandler(rec->partyHandle, &CR4CnfConf::PartySrlHandler) < 0)
    return CNFERR(), ApiErr_(41, "") ? 1 : 0;
  return 0;
}

// Copies the library's current event into a CSrlEvent, cutting the data at kMaxData, and hands it
// to ForwardPartyEvent. The lock is held throughout, so the pool can't be torn down during the
// lookup.
long CR4CnfConf::PartySrlHandler() {
  CCritSecLock lock(g_confPartyLock);
  CSrlEvent event;
  event.Type = static_cast<int32_t>(SrlEventType());
  event.Device = static_cast<int32_t>(SrlEventDevice());
  const long length = SrlEventLength();
  event.LastError = static_cast<int32_t>(SrlLastError(event.Device));
  if (length > CSrlEvent::kMaxData)
    CNFERR(), Warn_(60, "Truncating: Event data is %d bytes, max is %d", static_cast<int>(length), CSrlEvent::kMaxData);
  event.Length = static_cast<int32_t>(std::min<long>(length, CSrlEvent::kMaxData));
  const void* data = SrlEventData();
  if (event.Length > 0 && !data)
    CNFERR(), Warn_(59, "sr_getevtlen(0)=%d but sr_getevtdatap(0)=NULL", static_cast<int>(length));
  else if (event.Length > 0)
    std::memcpy(event.Data, data, event.Length);
  const char* name = SrlDeviceName(event.Device);
  try {
    return ForwardPartyEvent(event, name);
  } catch (...) {
    return CNFERR(), Err_(4, "Exception finding party dev for handle %d (%s)", event.Device, name), 0;
  }
}

// Takes no lock itself and may throw; PartySrlHandler supplies both the lock and the catch.
long CR4CnfConf::ForwardPartyEvent(const CSrlEvent& event, const char* name) {
  CnfPoolState& pool = CnfPool();
  if (!pool.partyMap) return CNFERR(), Err_(1, "No party map for hDev %d (%s)", event.Device, name), 1;
  auto found = pool.partyMap->find(name ? name : "");
  if (found == pool.partyMap->end())
    return CNFERR(), Err_(2, "No party dev for hDev %d (%s)", event.Device, name), 1;
  CnfPartyRes& rec = *found->second;
  CR4CnfConf* owner = rec.owner;
  if (!owner) return CNFERR(), Err_(3, "No conf dev for hDev %d (%s)", event.Device, name), 1;
  // A removal has two halves, the party's disconnection and the partner's, each lowering
  // m_pending. With m_pending at 2, the first event leaves 1 and is held back, and the second
  // reaches 0 and goes to the device.
  if (IsDisconnectEvent(event.Type)) {
    rec.memberTech = TECHTYPE_Undefined;
    rec.memberIndex = -1;
    // While the partner's half is outstanding the owner must stay, or PartnerSrlHandler couldn't
    // find whom to tell.
    if (rec.partnerHandle == -1) rec.owner = nullptr;
    if (--owner->m_pending == 0) CDev::StaticOnTechEvent(owner, event);
    return 0;
  }
  CDev::StaticOnTechEvent(owner, event);
  return 0;
}

// The counterpart of ForwardPartyEvent for the member's own device. It finds the record by
// partnerHandle, clears that half and lowers the owner's m_pending.
long CR4CnfConf::PartnerSrlHandler() {
  CCritSecLock lock(g_confPartyLock);
  const long dev = SrlEventDevice();
  const long type = SrlEventType();
  // Both results of the disconnection are disabled, as one of them has now arrived and the
  // member's device is no longer this class's concern.
  sr_dishdlr(dev, DMEV_DISCONNECT, &CR4CnfConf::PartnerSrlHandler);
  sr_dishdlr(dev, DMEV_DISCONNECT_FAIL, &CR4CnfConf::PartnerSrlHandler);
  CnfPoolState& pool = CnfPool();
  if (!pool.partyMap) return CNFERR(), Err_(54, "CnfPartyDevMap is NULL!"), 0;
  CnfPartyRes* rec = nullptr;
  for (auto& [name, r] : *pool.partyMap)
    if (r->partnerHandle == dev) {
      rec = r;
      break;
    }
  if (!rec)
    return CNFERR(), Err_(61, "Unable to find partner device with handle %d(%s)", static_cast<int>(dev),
                          SrlDeviceName(dev)), 0;
  CR4CnfConf* owner = rec->owner;
  if (!owner)
    return CNFERR(), Err_(62, "No conf dev for hDev %d (%s)", static_cast<int>(dev), SrlDeviceName(dev)), 0;
  rec->partnerHandle = -1;
  // The party's half came first, so the record is now free and drops its owner.
  if (rec->memberTech == TECHTYPE_Undefined) rec->owner = nullptr;
  if (--owner->m_pending == 0) {
    CSrlEvent event;
    event.Type = static_cast<int32_t>(type);
    // The event carries the party's handle in place of the member's, so the device sees it as one
    // of its own parties' events; the error is still the member's.
    event.Device = rec->partyHandle;
    event.Length = 0;
    event.LastError = static_cast<int32_t>(SrlLastError(dev));
    CDev::StaticOnTechEvent(owner, event);
  }
  return 0;
}
