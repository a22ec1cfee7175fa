/*
 * Runs the commands of a conference device and keeps track of its parties. A command enters
 * through OnCommandEntry, calls its Do method and leaves through OnCommandExit; the completion
 * function given at entry changes the party list, and only on success. Records of all conferences
 * share one list under g_confPartyLock, where those of one conference stand together as a run.
 * m_pParties points to the first record of this device's run, or is null when it has no parties.
 */
#include "velim/confdev.h"

#include <cstring>
#include <iterator>

#include "confparties.h"
#include "velim/devlink.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {

#define CONFSTORE() ErrStore("confdev", __LINE__)

// Party commands start only from ConfReady and pass through UpdatingConf. The rows with
// COMMAND_NONE are the ways out of it: to ConfReady, or to Idle when no conference is left.
const STATETABLEROW kConfTable[] = {
    STATETABLE_LIFECYCLE_ROWS
    {DEVSTATE_Idle, COMMAND_CreateConf, DEVSTATE_UpdatingConf},
    {DEVSTATE_UpdatingConf, COMMAND_NONE, DEVSTATE_ConfReady},
    {DEVSTATE_UpdatingConf, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_ConfReady, COMMAND_DestroyConf, DEVSTATE_UpdatingConf},
    {DEVSTATE_ConfReady, COMMAND_AddParty, DEVSTATE_UpdatingConf},
    {DEVSTATE_ConfReady, COMMAND_RemoveParty, DEVSTATE_UpdatingConf},
    {DEVSTATE_ConfReady, COMMAND_RemoveAllParties, DEVSTATE_UpdatingConf},
    {DEVSTATE_ConfReady, COMMAND_SetPartyParams, DEVSTATE_UpdatingConf},
};

// A party is identified by technology type and index alone; its other parameters play no part.
bool Same(const CONFPARTYPARAMS& p, TECHTYPE tech, int index) {
  return p.eTechType == tech && p.iTechIndex == index;
}

}  // namespace

CConfDev::~CConfDev() {
  // The list is shared with other conferences, so even the destructor needs the lock.
  CCritSecLock lock(g_confPartyLock);
  UnlinkAll();
}

bool CConfDev::DoAbort() { return CONFSTORE(), Err(11, "Command not supported"); }
bool CConfDev::GetRouterInfoFactory(CRouterInfoFactory**) { return CONFSTORE(), Err(12, "Command not supported"); }
bool CConfDev::DoListen(TECHTYPE, int) { return CONFSTORE(), Err(13, "Command not supported"); }
bool CConfDev::DoUnlisten() { return CONFSTORE(), Err(14, "Command not supported"); }

bool CConfDev::GetStateTable(const STATETABLEROW** rows, int* count) {
  *rows = kConfTable;
  *count = static_cast<int>(std::size(kConfTable));
  return true;
}

int CConfDev::GetConfResIndex() {
  if (m_confResIndex == -1) {
    const DevLink& link = GetDevLink();
    RESTYPE res = RESTYPE_Undefined;
    int index = -1;
    // Only a successful lookup is kept. Until then the result is -1 and the next call asks again.
    if (link.TechToRes && link.TechToRes(GetTechType(), GetTechIndex(), &res, &index)) m_confResIndex = index;
  }
  return m_confResIndex;
}

int CConfDev::CountParties() {
  CCritSecLock lock(g_confPartyLock);
  int n = 0;
  // The walk has to stop at the end of the run, since the records after it belong to other
  // conferences.
  for (ConfPartyRecord* r = m_pParties; confparties::InRun(r, GetConfResIndex()); r = r->next) ++n;
  return n;
}

// Copies the keys so that callers can go through the parties without holding the lock or pointing
// at records that a completion may release.
std::vector<std::pair<TECHTYPE, int>> CConfDev::PartyKeys() {
  CCritSecLock lock(g_confPartyLock);
  std::vector<std::pair<TECHTYPE, int>> keys;
  for (ConfPartyRecord* r = m_pParties; confparties::InRun(r, GetConfResIndex()); r = r->next)
    keys.emplace_back(r->params.eTechType, r->params.iTechIndex);
  return keys;
}

// The caller must hold g_confPartyLock, and may use the returned record only while holding it.
ConfPartyRecord* CConfDev::FindOwnParty(TECHTYPE tech, int index) {
  for (ConfPartyRecord* r = m_pParties; confparties::InRun(r, GetConfResIndex()); r = r->next)
    if (Same(r->params, tech, index)) return r;
  return nullptr;
}

// The caller must hold g_confPartyLock.
void CConfDev::UnlinkAll() {
  ConfPartyRecord* r = m_pParties;
  int conf = m_confResIndex;
  while (confparties::InRun(r, conf)) {
    // Read first, because the record must not be touched after Release.
    ConfPartyRecord* next = r->next;
    confparties::Unlink(r);
    confparties::Release(r);
    r = next;
  }
  m_pParties = nullptr;
}

bool CConfDev::CreateConf(int p1, int p2) {
  if (!OnCommandEntry(COMMAND_CreateConf)) return false;
  if (m_pParties) return CONFSTORE(), OnCommandExit(Err(1, "Internal error m_pParties!=NULL"));
  m_createParam1 = p1;
  m_createParam2 = p2;
  bool ok = DoCreateConf();
  // A failed creation leaves no stale values for GetPartyCount to hand out.
  if (!ok) m_createParam1 = m_createParam2 = 0;
  return OnCommandExit(ok);
}

bool CConfDev::DestroyConf() {
  if (!OnCommandEntry(COMMAND_DestroyConf, static_cast<DevCompletionFn>(&CConfDev::OnDestroyConfComplete),
                      DEVSTATE_Idle))
    return false;
  // The parties are told after the board let go; collect them first, the
  // completion may already have emptied the list.
  std::vector<std::pair<TECHTYPE, int>> parties = PartyKeys();
  bool ok = DoDestroyConf();
  if (!ok) {
    m_createParam1 = m_createParam2 = 0;
  } else {
    for (auto& [tech, index] : parties) ok = OnPartyRemoved(tech, index);
  }
  return OnCommandExit(ok);
}

bool CConfDev::OnDestroyConfComplete(bool result) {
  // On failure the conference still has its parties, so the records stay.
  if (!result) return true;
  CCritSecLock lock(g_confPartyLock);
  UnlinkAll();
  return true;
}

bool CConfDev::AddParty(const CONFPARTYPARAMS& params) {
  if (!OnCommandEntry(COMMAND_AddParty, static_cast<DevCompletionFn>(&CConfDev::OnAddPartyComplete),
                      DEVSTATE_ConfReady))
    return false;
  // Stored before the driver call, because the completion copies them into the new record.
  m_pendingParams = params;
  const DevLink& link = GetDevLink();
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = -1;
  CDev* party = nullptr;
  bool known = link.TechToRes && link.TechToRes(params.eTechType, params.iTechIndex, &res, &resIndex);
  // The party's device must exist and be open. When the lookup itself fails, the message shows the
  // undefined type and index -1.
  if (!known || !link.GetDevPtr || !link.GetDevPtr(res, resIndex, &party) || !party || !party->IsOpen())
    return CONFSTORE(),
           OnCommandExit(Err(16, "%s[%d] must be opened before it can be added to a conference",
                             ResTypeToStr(res), resIndex));
  return OnCommandExit(DoAddParty(params));
}

bool CConfDev::OnAddPartyComplete(bool result) {
  if (!result) return true;
  CCritSecLock lock(g_confPartyLock);
  ConfPartyRecord* rec = confparties::Take(*this);
  if (!rec) return false;
  // Linked in front of the old head before m_pParties moves, which keeps the run together. The
  // newest party is therefore number 0 in GetPartyParams.
  confparties::LinkBefore(rec, m_pParties);
  rec->params = m_pendingParams;
  rec->confResIndex = GetConfResIndex();
  m_pParties = rec;
  return true;
}

bool CConfDev::RemoveParty(TECHTYPE tech, int index) {
  if (!OnCommandEntry(COMMAND_RemoveParty, static_cast<DevCompletionFn>(&CConfDev::OnRemovePartyComplete),
                      DEVSTATE_ConfReady))
    return false;
  bool found;
  {
    // Held for the search only; OnRemovePartyComplete takes the lock itself and searches again.
    CCritSecLock lock(g_confPartyLock);
    found = FindOwnParty(tech, index) != nullptr;
  }
  if (!found)
    return CONFSTORE(), OnCommandExit(Err(8, "Conference party not found %s[%d] is not a party in %s[%d]",
                                          TechTypeToStr(tech), index, TechTypeToStr(GetTechType()),
                                          GetTechIndex()));
  // Tells the completion which party to unlink, so it is set before DoRemoveParty.
  m_pendingTech = tech;
  m_pendingIndex = index;
  bool ok = DoRemoveParty(tech, index);
  if (ok) ok = OnPartyRemoved(tech, index);
  return OnCommandExit(ok);
}

bool CConfDev::OnRemovePartyComplete(bool result) {
  if (!result) return true;
  CCritSecLock lock(g_confPartyLock);
  ConfPartyRecord* rec = FindOwnParty(m_pendingTech, m_pendingIndex);
  // A record that is already gone counts as removed.
  if (!rec) return true;
  // When the first record goes, the head moves to the next one only if that still belongs to this
  // conference; otherwise the list is empty. This has to happen while rec is still linked.
  if (rec == m_pParties) m_pParties = confparties::InRun(rec->next, rec->confResIndex) ? rec->next : nullptr;
  confparties::Unlink(rec);
  confparties::Release(rec);
  return true;
}

bool CConfDev::RemoveAllParties() {
  if (!OnCommandEntry(COMMAND_RemoveAllParties,
                      static_cast<DevCompletionFn>(&CConfDev::OnRemoveAllPartiesComplete), DEVSTATE_ConfReady))
    return false;
  std::vector<std::pair<TECHTYPE, int>> parties = PartyKeys();
  // With no parties there is nothing to ask of the driver, so the state goes straight back to
  // ConfReady.
  if (parties.empty()) return OnCommandExit(SetState(DEVSTATE_ConfReady, true, __FILE__, __LINE__));
  bool ok = DoRemoveAllParties();
  // Stops at the first party whose notification fails and returns that failure.
  for (size_t i = 0; ok && i < parties.size(); ++i) ok = OnPartyRemoved(parties[i].first, parties[i].second);
  return OnCommandExit(ok);
}

bool CConfDev::OnRemoveAllPartiesComplete(bool result) {
  if (!result) return true;
  CCritSecLock lock(g_confPartyLock);
  UnlinkAll();
  return true;
}

bool CConfDev::SetPartyParams(const CONFPARTYPARAMS& params) {
  if (!OnCommandEntry(COMMAND_SetPartyParams,
                      static_cast<DevCompletionFn>(&CConfDev::OnSetPartyParamsComplete), DEVSTATE_ConfReady))
    return false;
  m_pendingParams = params;
  return OnCommandExit(DoSetPartyParams(params));
}

bool CConfDev::OnSetPartyParamsComplete(bool result) {
  if (!result) return true;
  CCritSecLock lock(g_confPartyLock);
  // Parameters for a party that is not in this conference are dropped without an error.
  if (ConfPartyRecord* rec = FindOwnParty(m_pendingParams.eTechType, m_pendingParams.iTechIndex))
    rec->params = m_pendingParams;
  return true;
}

bool CConfDev::GetPartyCount(int* count, int* p1, int* p2) {
  if (GetState() != DEVSTATE_ConfReady)
    return CONFSTORE(), Err(2, "Bad state %s on call to GetPartyCount()", DevStateToStr(GetState()));
  *count = CountParties();
  *p1 = m_createParam1;
  *p2 = m_createParam2;
  return true;
}

// n counts from 0 at the head of the run. A negative n or one past the last party gives error 9
// and leaves *params alone.
bool CConfDev::GetPartyParams(int n, CONFPARTYPARAMS* params) {
  CCritSecLock lock(g_confPartyLock);
  int i = 0;
  for (ConfPartyRecord* r = m_pParties; confparties::InRun(r, GetConfResIndex()); r = r->next, ++i)
    if (i == n) {
      *params = r->params;
      return true;
    }
  return CONFSTORE(), Err(9, "Conference party not found Party index %d out of range", n);
}

bool CConfDev::FindParty(TECHTYPE tech, int index, int* confResIndex, CONFPARTYPARAMS* params) {
  CCritSecLock lock(g_confPartyLock);
  // Starts at the head of the shared list, so it finds a party in whichever conference it is;
  // *confResIndex tells which one.
  for (ConfPartyRecord* r = confparties::Head(); r; r = r->next)
    if (Same(r->params, tech, index)) {
      *params = r->params;
      *confResIndex = r->confResIndex;
      return true;
    }
  return CONFSTORE(), Err_(10, "Conference party not found %s[%d] not in any conference", TechTypeToStr(tech),
                           index);
}

bool CConfDev::ResetWithMedia() {
  // If the reset fails, the parameters and parties are kept as they were.
  if (!DoReset()) return false;
  m_createParam1 = m_createParam2 = 0;
  CCritSecLock lock(g_confPartyLock);
  UnlinkAll();
  return true;
}
