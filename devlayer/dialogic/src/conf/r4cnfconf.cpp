// CR4CnfConf: the conference commands, the borrowing of pool parties and
// the events that end the commands on the owner thread.
#include "r4cnfconf.h"

#include <algorithm>
#include <cstring>

#include "cnfinternal.h"
#include "srlbinding.h"
#include "srlevent.h"
#include "vendor/cnf.h"
#include "vendor/devmgmt.h"
#include "vendor/srl.h"
#include "velim/devlink.h"
#include "velim/enum_names.h"
#include "velim/profile.h"

namespace {

// Runs conferences on the CNF library with parties borrowed from a process-wide pool. Adding
// reserves a free record and starts an asynchronous add, whose event then connects the party to
// the member's device. Removing starts with the library's remove, whose event then disconnects the
// party and its partner. Command methods mostly just start work, and the event handlers set the
// final state, with m_target telling a removal whether to end in ConfReady or Idle. Pool records
// are looked up and reserved under g_confPartyLock, which some methods take again while they hold
// it.
CNF_PARTY_INFO OnePartyList(int* handle) { return CNF_PARTY_INFO{CNF_LIST_VERSION, 1, handle}; }

}  // namespace

// Fails with an error instead of changing state, as does DoUnavailable.
bool CR4CnfConf::DoAvailable() { return CNFERR(), Err(39, "Function not supported for this technology."); }
bool CR4CnfConf::DoUnavailable() { return CNFERR(), Err(40, "Function not supported for this technology."); }

// Makes no library call: the device goes straight to ConfReady, and m_confHandle is first used
// when a party is added.
bool CR4CnfConf::DoCreateConf() { return SetState(DEVSTATE_ConfReady, true, "R4CnfConf", __LINE__); }

bool CR4CnfConf::OnPartyRemoved(TECHTYPE, int) { return true; }

bool CR4CnfConf::DoSetPartyParams(const CONFPARTYPARAMS& params) {
  int slot = 0;
  CTechProfile profile;
  if (!profile.GetDevInt(params.eTechType, params.iTechIndex, REGID_ScBusTransmitSlot, &slot)) return false;
  return SetState(DEVSTATE_ConfReady, true, "R4CnfConf", __LINE__);
}

// Takes the first record that is free and has no owner and marks it for this member. Search and
// marking happen under one lock, so two conferences cannot take the same party. The result is the
// party's handle, or -1 if the pool is missing or used up.
int CR4CnfConf::ReservePartyRes(TECHTYPE tech, int index) {
  CCritSecLock lock(g_confPartyLock);
  auto* map = CnfPool().partyMap;
  if (!map) return CNFERR(), Err(24, "CnfPartyDevMap is NULL!"), -1;
  for (auto& [name, rec] : *map)
    if (rec->IsFree() && !rec->owner) {
      rec->memberTech = tech;
      rec->memberIndex = index;
      rec->owner = this;
      return rec->partyHandle;
    }
  return CNFERR(), Err(26, "Unable to reserve party resource"), -1;
}

void CR4CnfConf::FreePartyRes(int partyHandle) {
  CCritSecLock lock(g_confPartyLock);
  auto* map = CnfPool().partyMap;
  if (!map) {
    CNFERR(), Err(27, "CnfPartyDevMap is NULL!");
    return;
  }
  auto found = std::find_if(map->begin(), map->end(),
                            [&](const auto& entry) { return entry.second->partyHandle == partyHandle; });
  if (found == map->end()) {
    CNFERR(), Err(29, "Unable to free party resource with handle %d", partyHandle);
    return;
  }
  CnfPartyRes* rec = found->second;
  rec->memberTech = TECHTYPE_Undefined;
  rec->memberIndex = -1;
  rec->partnerHandle = -1;
  // Without an owner the record can be reserved again. The member fields are reset along with it,
  // so a later search by technology and index does not match old values.
  rec->owner = nullptr;
}

// Searches the whole pool whoever owns the record, because an event carries just a handle. The
// pointer leads into the shared pool, so callers take the lock themselves around the search and,
// when adding, copy the record.
CnfPartyRes* CR4CnfConf::FindPartyByHandle(int partyHandle) {
  CCritSecLock lock(g_confPartyLock);
  auto* map = CnfPool().partyMap;
  if (!map) return CNFERR(), Err(30, "CnfPartyDevMap is NULL!"), nullptr;
  for (auto& [name, rec] : *map)
    if (rec->partyHandle == partyHandle) return rec;
  return CNFERR(), Err(32, "Unable to find party with handle %d", partyHandle), nullptr;
}

// Looks just at records this conference owns, so the same member type and index in another
// conference does not match.
CnfPartyRes* CR4CnfConf::FindPartyByTech(TECHTYPE tech, int index) {
  CCritSecLock lock(g_confPartyLock);
  auto* map = CnfPool().partyMap;
  if (!map) return CNFERR(), Err(33, "CnfPartyDevMap is NULL!"), nullptr;
  for (auto& [name, rec] : *map)
    if (rec->owner == this && rec->memberTech == tech && rec->memberIndex == index) return rec;
  return CNFERR(), Err(35, "Unable to find party with type %s, index %d", TechTypeToStr(tech), index), nullptr;
}

// Goes from technology and index to the resource, from there to the device object, and then to its
// SRL handle. A missing link function, a failed step or a null device gives false and leaves
// *handle unchanged.
bool CR4CnfConf::GetPartnerHandle(TECHTYPE tech, int index, int* handle) {
  const DevLink& link = GetDevLink();
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = -1;
  CDev* member = nullptr;
  long srl = -1;
  if (!link.TechToRes || !link.TechToRes(tech, index, &res, &resIndex) || !link.GetDevPtr ||
      !link.GetDevPtr(res, resIndex, &member) || !member || !member->GetSrlHandleForDevConnect(&srl))
    return false;
  *handle = static_cast<int>(srl);
  return true;
}

bool CR4CnfConf::DoAddParty(const CONFPARTYPARAMS& params) {
  // Reserved before the library call, because the call needs the party's handle.
  int handle = ReservePartyRes(params.eTechType, params.iTechIndex);
  if (handle == -1) return false;
  CNF_PARTY_INFO list = OnePartyList(&handle);
  if (cnf_AddParty(m_confHandle, &list, nullptr) != 0) {
    // The add was not started, so no event will come to return the record; it is returned here.
    FreePartyRes(handle);
    return CNFERR(), ApiErr(48);
  }
  // The add has just been started. OnPartyAddedEvent goes on from here and OnDevConnect ends the
  // command.
  return true;
}

// Joins the member and the party in both directions. The call is asynchronous, so true means
// started, and DMEV_CONNECT or DMEV_CONNECT_FAIL brings the outcome.
bool CR4CnfConf::ConnectParty(CnfPartyRes& party) {
  int member = -1;
  if (!GetPartnerHandle(party.memberTech, party.memberIndex, &member)) return false;
  if (dev_Connect(member, party.partyHandle, DM_FULLDUP, EV_ASYNC) != 0) return CNFERR(), ApiErr(45);
  return true;
}

bool CR4CnfConf::DisconnectParty(CnfPartyRes& party) {
  int member = -1;
  if (!GetPartnerHandle(party.memberTech, party.memberIndex, &member)) return false;
  {
    CCritSecLock lock(g_confPartyLock);
    // Records which member handle this party is being separated from. The lock is needed because
    // the record belongs to the shared pool.
    party.partnerHandle = member;
  }
  // The member's handle belongs to another device, so its disconnect events need a handler of
  // their own. It is enabled before the disconnects start, so that an early event is not missed.
  sr_enbhdlr(member, DMEV_DISCONNECT, &CR4CnfConf::PartnerSrlHandler);
  sr_enbhdlr(member, DMEV_DISCONNECT_FAIL, &CR4CnfConf::PartnerSrlHandler);
  auto stopPartner = [member] {
    sr_dishdlr(member, DMEV_DISCONNECT, &CR4CnfConf::PartnerSrlHandler);
    sr_dishdlr(member, DMEV_DISCONNECT_FAIL, &CR4CnfConf::PartnerSrlHandler);
  };
  // Each side has its own disconnect. If either cannot be started, the handlers on the member's
  // handle are taken off again.
  if (dev_Disconnect(party.partyHandle, EV_ASYNC) != 0) return stopPartner(), CNFERR(), ApiErr(46);
  if (dev_Disconnect(member, EV_ASYNC) != 0) return stopPartner(), CNFERR(), ApiErr(47);
  return true;
}

bool CR4CnfConf::DoRemoveParty(TECHTYPE tech, int index) {
  int handle = -1;
  {
    CCritSecLock lock(g_confPartyLock);
    // FindPartyByTech takes the same lock again, so the lock must allow re-entry by the thread
    // that holds it. The handle is copied out, and the library call below runs without the lock.
    CnfPartyRes* rec = FindPartyByTech(tech, index);
    if (!rec) return false;
    handle = rec->partyHandle;
    m_pending = 2;
    m_target = DEVSTATE_ConfReady;
  }
  CNF_PARTY_INFO list = OnePartyList(&handle);
  if (cnf_RemoveParty(m_confHandle, &list, nullptr) != 0) return CNFERR(), ApiErr(49);
  return true;
}

// Every record this device borrowed, not only those its party list holds: a
// party whose connection failed is borrowed without being a party.
bool CR4CnfConf::RemoveOwnParties(int* started) {
  CCritSecLock lock(g_confPartyLock);
  m_pending = 0;
  *started = 0;
  auto* map = CnfPool().partyMap;
  if (!map) return CNFERR(), Err(36, "CnfPartyDevMap is NULL!");
  bool ok = true;
  for (auto& [name, rec] : *map) {
    if (rec->owner != this || rec->memberTech == TECHTYPE_Undefined) continue;
    int handle = rec->partyHandle;
    CNF_PARTY_INFO list = OnePartyList(&handle);
    if (cnf_RemoveParty(m_confHandle, &list, nullptr) != 0) {
      // Stops at the first failure. Removals already started are still counted in *started, since
      // their events will come.
      ok = (CNFERR(), ApiErr(44));
      break;
    }
    ++*started;
  }
  m_pending = 2 * *started;
  return ok;
}

// Decides who ends the command. If a removal has started, the events will end it, even when a
// later one failed. If there was nothing to remove, no event will come, so the target state is set
// at once. If the first removal failed, the caller's code and text are reported.
bool CR4CnfConf::EndRemovals(bool ok, int started, DEVSTATE target, int code, const char* text) {
  if (started > 0) {
    m_target = target;
    return true;
  }
  if (ok) return SetState(target, true, "R4CnfConf", __LINE__);
  return CNFERR(), Err(code, "%s", text);
}

bool CR4CnfConf::DoRemoveAllParties() {
  int started = 0;
  // Set before the removals start, so that their events find the right target.
  m_target = DEVSTATE_ConfReady;
  bool ok = RemoveOwnParties(&started);
  return EndRemovals(ok, started, DEVSTATE_ConfReady, 38, "Failed to remove parties");
}

bool CR4CnfConf::DoDestroyConf() {
  int started = 0;
  // Differs from DoRemoveAllParties in the target: the conference ends in Idle instead of
  // ConfReady.
  m_target = DEVSTATE_Idle;
  bool ok = RemoveOwnParties(&started);
  return EndRemovals(ok, started, DEVSTATE_Idle, 23, "Failed to remove parties");
}

bool CR4CnfConf::DoReset() {
  int started = 0;
  m_target = DEVSTATE_Idle;
  bool ok = RemoveOwnParties(&started);
  // Once a removal is under way its events complete the reset, and the result tells whether each
  // removal could be started.
  if (started > 0) return ok;
  return EndRemovals(ok, started, DEVSTATE_Idle, 22, "Failed to reset conference");
}

int CR4CnfConf::FirstListedParty(const CSrlEvent& event) {
  CNF_LIST_INFO info{};
  // The length is checked before the copy, so a short event is not read past its end. A short
  // event or an empty list gives -1.
  if (event.Length < static_cast<int>(sizeof info)) return -1;
  std::memcpy(&info, event.Data, sizeof info);
  return info.unCount > 0 && info.pList ? static_cast<int>(info.pList[0]) : -1;
}

bool CR4CnfConf::DoEventNotify(const CEvent& event) {
  auto* srl = dynamic_cast<const CSrlEvent*>(&event);
  if (!srl) return CNFERR(), Err(11, "Event pointer is NULL");
  switch (srl->Type) {
    case DMEV_CONNECT: return OnDevConnect(true);
    case DMEV_CONNECT_FAIL: return OnDevConnect(false);
    case DMEV_DISCONNECT: return OnDevDisconnect(true);
    case DMEV_DISCONNECT_FAIL: return OnDevDisconnect(false);
    case CNFEV_ADD_PARTY: return OnPartyAddedEvent(*srl, true);
    // The library reports a failed command as the same event code with the CNFEV_FAILED bit added,
    // so success and failure share one handler.
    case CNFEV_ADD_PARTY | CNFEV_FAILED: return OnPartyAddedEvent(*srl, false);
    case CNFEV_REMOVE_PARTY: return OnPartyRemovedEvent(*srl, true);
    case CNFEV_REMOVE_PARTY | CNFEV_FAILED: return OnPartyRemovedEvent(*srl, false);
    default:
      CNFERR(), Warn(58, "Unsupported event type=%ld", static_cast<long>(srl->Type));
      // An unknown event is logged but counts as handled, so it does not disturb a command in
      // progress.
      return true;
  }
}

bool CR4CnfConf::OnDevConnect(bool success) {
  // A connection is made just as the last step of adding a party, so its event is expected in
  // UpdatingConf alone. Failure also leads to ConfReady, with the command marked as failed.
  if (GetState() != DEVSTATE_UpdatingConf) return ResetOnBadState("Unexpected state for DMEV_CONNECT");
  return SetState(DEVSTATE_ConfReady, success, "R4CnfConf", __LINE__);
}

bool CR4CnfConf::OnDevDisconnect(bool success) {
  const DEVSTATE state = GetState();
  if (state != DEVSTATE_UpdatingConf && state != DEVSTATE_Resetting)
    return ResetOnBadState("Unexpected state for DMEV_DISCONNECT");
  return SetState(m_target, success, "R4CnfConf", __LINE__);
}

bool CR4CnfConf::OnPartyAddedEvent(const CSrlEvent& event, bool success) {
  if (GetState() != DEVSTATE_UpdatingConf) return ResetOnBadState("Got AddParty event but not adding");
  const int handle = FirstListedParty(event);
  CnfPartyRes party;
  {
    CCritSecLock lock(g_confPartyLock);
    CnfPartyRes* rec = FindPartyByHandle(handle);
    if (!rec) return SetState(DEVSTATE_ConfReady, false, "R4CnfConf", __LINE__);
    // A copy is taken so that ConnectParty, which calls into other devices and the library, can
    // run without the lock.
    party = *rec;
  }
  if (!success) {
    // The library did not take the party, so its record goes back to the pool before the command
    // ends.
    FreePartyRes(handle);
    return SetState(DEVSTATE_ConfReady, false, "R4CnfConf", __LINE__);
  }
  if (!ConnectParty(party)) {
    CNFERR(), Err(10, "Error connecting party %d(%s) with device type %s, index %d ", handle, SrlDeviceName(handle),
                  TechTypeToStr(party.memberTech), party.memberIndex);
    return SetState(DEVSTATE_ConfReady, false, "R4CnfConf", __LINE__);
  }
  // The command is still open here; the connect event ends it.
  return true;
}

bool CR4CnfConf::OnPartyRemovedEvent(const CSrlEvent& event, bool success) {
  const DEVSTATE state = GetState();
  // Parties are removed by an update or by a reset, so the event is accepted in both states, while
  // OnPartyAddedEvent accepts UpdatingConf alone.
  if (state != DEVSTATE_UpdatingConf && state != DEVSTATE_Resetting)
    return ResetOnBadState("Got RemoveParty event but not removing");
  const int handle = FirstListedParty(event);
  CnfPartyRes* rec = nullptr;
  {
    CCritSecLock lock(g_confPartyLock);
    rec = FindPartyByHandle(handle);
  }
  if (!rec || !success) return SetState(m_target, false, "R4CnfConf", __LINE__);
  if (!DisconnectParty(*rec)) {
    // The party has left the conference but its disconnect could not be started, so the record is
    // returned here before the command ends as failed.
    FreePartyRes(handle);
    return SetState(m_target, false, "R4CnfConf", __LINE__);
  }
  return true;
}
