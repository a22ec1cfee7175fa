/*
 * Carries out the generic conference operations through virtual calls that take a board handle and
 * a conference id. DoOpen obtains the handle; the id comes only with the first party, when
 * DoAddParty establishes the conference. MakePartyDescriptor translates party parameters for the
 * board, and the listening slot the board returns goes into the conference table. Both
 * m_boardHandle and m_confId use -1 for "none". Teardown runs from table entries to conference to
 * board, because deleting the conference still needs the open handle.
 */
#include "confboard.h"

#include "velim/conftable.h"
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/profile.h"

namespace {
#define BOARDSTORE() ErrStore("r4xxconf", __LINE__)
constexpr int kDevNameSize = 65;
}  // namespace

void CR4XxConf::DeleteBoardConf() {
  // The id is forgotten whatever the delete returns. Bits given to SetConfAttrBits end here too,
  // so the next conference starts with none.
  if (m_confId != -1) DoDeleteConf(m_boardHandle, m_confId);
  m_confId = -1;
  m_confAttrBits = 0;
}

void CR4XxConf::CloseBoard() {
  if (m_boardHandle == -1) return;
  CloseConfBoard(m_boardHandle);
  m_boardHandle = -1;
}

void CR4XxConf::RemoveTableEntries() {
  for (auto& [tech, index] : PartyKeys()) RemoveConfTableSlot(tech, index);
}

bool CR4XxConf::DoOpen() {
  char name[kDevNameSize] = {};
  int needed = 0;
  // The steps stop at the first failure. CloseBoard then undoes a successful open and does nothing
  // if the handle is still -1.
  bool ok = GetDevStr(REGID_DialogicDevName, name, sizeof name, &needed) &&
            OpenConfBoard(name, &m_boardHandle) && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  if (!ok) CloseBoard();
  return ok;
}

bool CR4XxConf::DoClose() {
  // Without an open board only the state changes, so a second close makes no board calls.
  if (m_boardHandle != -1) {
    RemoveTableEntries();
    DeleteBoardConf();
    CloseBoard();
  }
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool CR4XxConf::DoReset() {
  // A reset ends the conference but keeps the board open, ready for a new one.
  RemoveTableEntries();
  DeleteBoardConf();
  SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  return true;
}

bool CR4XxConf::DoDestroyConf() { return DoReset(); }

bool CR4XxConf::DoCreateConf() { return SetState(DEVSTATE_ConfReady, true, __FILE__, __LINE__); }

bool CR4XxConf::DoAddParty(const CONFPARTYPARAMS& params) {
  // The extra bits serve one add. They are cleared before anything can fail, so a refused party
  // does not pass them to the next.
  int extraBits = m_addPartyAttrBits;
  m_addPartyAttrBits = 0;
  CONF_PARTY_DESC desc{};
  if (!MakePartyDescriptor(params, &desc)) return false;
  desc.chan_attr |= extraBits;
  // The new party must not be counted yet: zero selects DoEstablishConf, which yields m_confId,
  // and any other count joins the existing id.
  bool first = CountParties() == 0;
  // This runs before the board's conference is touched, so a failure here needs no undo.
  if (params.eTechType == TECHTYPE_R4MsTrunk &&
      !SendDevCmd(params.eTechType, params.iTechIndex, DEVCMD_UnListen, 0, 0, 0))
    return false;
  if (first) {
    if (!DoEstablishConf(m_boardHandle, &desc, 1, m_confAttrBits, &m_confId)) {
      m_confId = -1;
      return false;
    }
  } else if (!DoAddToConf(m_boardHandle, m_confId, &desc)) {
    return false;
  }
  // By now chan_attr holds the listening slot from the board, no longer the attribute bits that
  // were sent.
  if (!SaveConfTableSlot(params.eTechType, params.iTechIndex, desc.chan_attr)) {
    // Undo only this party: the others stay in the board's conference.
    if (first)
      DeleteBoardConf();
    else
      DoRemoveFromConf(m_boardHandle, m_confId, &desc);
    return false;
  }
  return SetState(DEVSTATE_ConfReady, true, __FILE__, __LINE__);
}

bool CR4XxConf::DoRemoveParty(TECHTYPE tech, int index) {
  CONFPARTYPARAMS params{};
  params.eTechType = tech;
  params.iTechIndex = index;
  CONF_PARTY_DESC desc{};
  if (!MakePartyDescriptor(params, &desc)) return false;
  // The leaving party still counts here. With two parties one is removed and m_confId stays valid;
  // with one the whole conference is deleted and m_confId becomes -1.
  if (CountParties() > 1) {
    if (!DoRemoveFromConf(m_boardHandle, m_confId, &desc)) return false;
  } else {
    DeleteBoardConf();
  }
  RemoveConfTableSlot(tech, index);
  return SetState(DEVSTATE_ConfReady, true, __FILE__, __LINE__);
}

bool CR4XxConf::DoRemoveAllParties() {
  RemoveTableEntries();
  DeleteBoardConf();
  return SetState(DEVSTATE_ConfReady, true, __FILE__, __LINE__);
}

bool CR4XxConf::DoSetPartyParams(const CONFPARTYPARAMS& params) {
  CONF_PARTY_DESC desc{};
  if (!MakePartyDescriptor(params, &desc) || !DoSetPartyAttributes(m_boardHandle, m_confId, &desc))
    return false;
  return SetState(DEVSTATE_ConfReady, true, __FILE__, __LINE__);
}

bool CR4XxConf::OnPartyRemoved(TECHTYPE tech, int index) {
  return SendDevCmd(tech, index, DEVCMD_UnListen, GetTechType(), GetTechIndex(), 0);
}

bool CR4XxConf::MakePartyDescriptor(const CONFPARTYPARAMS& params, CONF_PARTY_DESC* desc) {
  // Bit 0 means listen-only: bListenOnly with iAttrBits 4 gives 5.
  desc->chan_attr = (params.bListenOnly ? 1 : 0) | params.iAttrBits;
  CTechProfile profile;
  if (params.eTechType == TECHTYPE_R4MsTrunk && GetTechType() == TECHTYPE_R4MsConf) {
    // The start values differ, so the two can match only after real board numbers have been read.
    int partyBoard = -1, ownBoard = -2;
    if (!profile.GetDevInt(params.eTechType, params.iTechIndex, REGID_BoardIndex, &partyBoard) ||
        !GetDevInt(REGID_BoardIndex, &ownBoard))
      return false;
    if (partyBoard == ownBoard) {
      int station = 0;
      if (!profile.GetDevInt(params.eTechType, params.iTechIndex, REGID_SubDevIndex, &station)) return false;
      // Station numbers start at one: sub-device index 0 becomes station 1.
      desc->chan_num = station + 1;
      desc->chan_sel = kSelStation;
      return true;
    }
  }
  // Everything else, including a station on another board, is reached through its bus transmit
  // slot.
  int slot = 0;
  if (!profile.GetDevInt(params.eTechType, params.iTechIndex, REGID_ScBusTransmitSlot, &slot)) return false;
  desc->chan_num = slot;
  desc->chan_sel = kSelTimeSlot;
  return true;
}

bool CR4XxConf::AddTimeslot(int slot, int listenOnly, const TimeslotCodes& codes, int* listenSlot) {
  if (GetState() != DEVSTATE_ConfReady)
    return ErrStore(codes.source, __LINE__),
           Err(codes.notReady,
               "The conferencing device is not ready.  The conference may not yet have been created.  "
               "Current state: %s",
               DevStateToStr(GetState()));
  // Taken only after the state check: a "not ready" refusal leaves the bits set, while later
  // refusals consume them.
  const int bits = m_addPartyAttrBits;
  m_addPartyAttrBits = 0;
  if (listenOnly != 0 && listenOnly != 1)
    return ErrStore(codes.source, __LINE__), Err(codes.badListenOnly, "ListenOnly argument must be zero or one!");
  int count = 0, p1 = 0, p2 = 0;
  if (!GetPartyCount(&count, &p1, &p2)) return false;
  if (count == 0) {
    m_confId = -1;
    return ErrStore(codes.source, __LINE__),
           Err(codes.noParties, "Conference must be created before timeslots can be added.");
  }
  // Slot 37 as listen-only without extra bits gives {37, 16, 1}. After the add, the last field is
  // the slot to listen on.
  CONF_PARTY_DESC desc{slot, kSelTimeSlot, bits | listenOnly};
  if (!DoAddToConf(m_boardHandle, m_confId, &desc)) return false;
  *listenSlot = desc.chan_attr;
  return true;
}

bool CR4XxConf::DoAvailable() {
  // Old handles are dropped without board calls, so DoOpen starts afresh.
  m_boardHandle = -1;
  m_confId = -1;
  m_confAttrBits = 0;
  m_addPartyAttrBits = 0;
  return DoOpen();
}

bool CR4XxConf::DoUnavailable() {
  RemoveTableEntries();
  DeleteBoardConf();
  CloseBoard();
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}
