// DCB conferences.
#include "conf/dcb_board.h"

#include <algorithm>
#include <cstring>

#include "board/board.h"
#include "srl/event_queue.h"
#include "voice/termination.h"

namespace simboard {

// Runs conferences whose members are bus time slots, each conference living on one DSP of the
// board. Join validates a member and gives it an output slot, Leave returns that slot, and the
// public methods call UpdateMixer after changing the members or the monitor. The callback it
// installs mixes the members, tracks talkers and posts digit events. Failures set the error on the
// calling handle and return -1.
DcbBoard::DcbBoard(Board& board, int number, const BoardSpec& spec)
    : board_(board), number_(number), name_("dcbB" + std::to_string(number)), spec_(spec) {}

DcbBoard::~DcbBoard() {
  // The callbacks refer to this board and its conferences, so they must be off the bus before
  // those are destroyed.
  for (auto& [id, c] : conferences_) board_.bus().RemoveMixer(c.get());
}

bool DcbBoard::Owns(std::string_view name, int* dsp) const {
  // For board 1, "dcbB1" gives dsp 0, the board itself, and "dcbB1D2" gives 2. "dcbB12" shares the
  // prefix but is refused because "2" is not followed up as a DSP part. dsp is written just on
  // success.
  if (name.substr(0, name_.size()) != name_) return false;
  std::string_view rest = name.substr(name_.size());
  if (rest.empty()) return *dsp = 0, true;
  if (rest[0] != 'D' || rest.size() < 2) return false;
  int d = 0;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
    d = d * 10 + (c - '0');
  }
  if (d < 1 || d > spec_.dsps) return false;
  *dsp = d;
  return true;
}

int DcbBoard::Fail(long h, long code, const char* text) {
  board_.devices().SetError(h, code, text);
  return -1;
}

int DcbBoard::FreeResources(int dsp) const {
  int used = 0;
  // Each member uses one resource of its DSP and a monitor uses none: with 32 resources and
  // conferences of 3 and 5 members, 24 are free.
  for (const auto& [id, c] : conferences_)
    if (c->dsp == dsp) used += static_cast<int>(c->members.size());
  return spec_.resources - used;
}

DcbBoard::Conference* DcbBoard::Find(long h, int confId) {
  auto it = conferences_.find(confId);
  // The error is already set when this returns null, so callers just return -1.
  if (it == conferences_.end()) return Fail(h, E_MSBADCONF, "No such conference"), nullptr;
  return it->second.get();
}

DcbBoard::Member* DcbBoard::FindMember(Conference& c, const MS_CDT& cdt) {
  // A member is identified by slot number and selector; attributes do not count. The pointer goes
  // into the vector, so adding or erasing members invalidates it.
  for (Member& m : c.members)
    if (m.cdt.chan_num == cdt.chan_num && m.cdt.chan_sel == cdt.chan_sel) return &m;
  return nullptr;
}

bool DcbBoard::Join(long h, Conference& c, MS_CDT* cdt) {
  // All checks come before the slot is allocated, so a refused member leaves nothing to undo.
  if (cdt->chan_sel != MSPN_TS) return Fail(h, E_MSBADPARM, "Members are time slots"), false;
  if (!board_.bus().Owner(cdt->chan_num)) return Fail(h, E_MSBADTS, "No transmitter on the time slot"), false;
  if (FindMember(c, *cdt)) return Fail(h, E_MSPARTYIN, "The time slot is already a member"), false;
  if (FreeResources(c.dsp) < 1) return Fail(h, E_MSNORES, "No conference resource left on the DSP"), false;
  // The copy is taken before chan_attr is overwritten below: the member keeps the requested
  // attributes while the caller's record receives the listen slot. The MixerSlot is on the heap,
  // so its address holds when the vector moves its members.
  Member m{*cdt, std::make_unique<MixerSlot>()};
  m.out->txSlot = board_.bus().Allocate(m.out.get());
  cdt->chan_attr = m.out->txSlot;  // the member's listen slot comes back in the third word
  c.members.push_back(std::move(m));
  return true;
}

void DcbBoard::Leave(Member& m) { board_.bus().Release(m.out->txSlot); }

int DcbBoard::Establish(int dsp, long h, MS_CDT* cdt, int count, int attributes, int* confId) {
  if (dsp < 1) return Fail(h, E_MSBADPARM, "Conferences live on a DSP device");
  if (!cdt || count < 1 || !confId) return Fail(h, E_MSBADPARM, "No members");
  auto c = std::make_unique<Conference>();
  c->id = nextId_++;
  c->dsp = dsp;
  c->attributes = attributes;
  for (int i = 0; i < count; ++i)
    if (!Join(h, *c, &cdt[i])) {
      // Members joined before the failing one give their slots back, so a failed call leaves no
      // conference behind. The id it drew is not used again.
      for (Member& m : c->members) Leave(m);
      return -1;
    }
  *confId = c->id;
  UpdateMixer(*c);
  // The mixer already refers to the conference; moving the owning pointer into the map does not
  // change its address.
  conferences_[c->id] = std::move(c);
  return 0;
}

int DcbBoard::Delete(long h, int confId) {
  Conference* c = Find(h, confId);
  if (!c) return -1;
  for (Member& m : c->members) Leave(m);
  if (c->monitor) board_.bus().Release(c->monitor->txSlot);
  // The callback must go before the conference it refers to is erased.
  board_.bus().RemoveMixer(c);
  conferences_.erase(confId);
  return 0;
}

int DcbBoard::Add(long h, int confId, MS_CDT* cdt) {
  Conference* c = Find(h, confId);
  // With no conference, Find has already recorded the error, so it is not overwritten here.
  if (!c || !cdt) return c ? Fail(h, E_MSBADPARM, "No member") : -1;
  if (!Join(h, *c, cdt)) return -1;
  UpdateMixer(*c);
  return 0;
}

int DcbBoard::Remove(long h, int confId, const MS_CDT* cdt) {
  Conference* c = Find(h, confId);
  if (!c || !cdt) return c ? Fail(h, E_MSBADPARM, "No member") : -1;
  Member* m = FindMember(*c, *cdt);
  if (!m) return Fail(h, E_MSBADTS, "The time slot is not a member");
  // The slot is released first, because the erase invalidates m. The index is the distance from
  // the vector's start, so the third member gives 2. A conference left without members stays until
  // Delete.
  Leave(*m);
  c->members.erase(c->members.begin() + (m - c->members.data()));
  UpdateMixer(*c);
  return 0;
}

int DcbBoard::SetMember(long h, int confId, const MS_CDT* cdt) {
  Conference* c = Find(h, confId);
  if (!c || !cdt) return c ? Fail(h, E_MSBADPARM, "No member") : -1;
  Member* m = FindMember(*c, *cdt);
  if (!m) return Fail(h, E_MSBADTS, "The time slot is not a member");
  // No mixer update is needed: the callback reads the attributes afresh on each run.
  m->cdt.chan_attr = cdt->chan_attr;
  return 0;
}

int DcbBoard::GetMember(long h, int confId, MS_CDT* cdt) {
  Conference* c = Find(h, confId);
  if (!c || !cdt) return c ? Fail(h, E_MSBADPARM, "No member") : -1;
  Member* m = FindMember(*c, *cdt);
  if (!m) return Fail(h, E_MSBADTS, "The time slot is not a member");
  cdt->chan_attr = m->cdt.chan_attr;
  return 0;
}

int DcbBoard::List(long h, int confId, int* count, MS_CDT* cdt, bool talkersOnly) {
  Conference* c = Find(h, confId);
  if (!c) return -1;
  if (!count || !cdt) return Fail(h, E_MSBADPARM, "No place for the list");
  int n = 0;
  // count is output only and no array size is passed in, so the caller's array must have room for
  // every member. Talkers are those of the latest mixer run.
  for (const Member& m : c->members)
    if (!talkersOnly || c->talking.count(m.cdt.chan_num)) cdt[n++] = m.cdt;
  *count = n;
  return 0;
}

int DcbBoard::Monitor(long h, int confId, long* slot, bool on) {
  Conference* c = Find(h, confId);
  if (!c) return -1;
  if (on) {
    if (!slot) return Fail(h, E_MSBADPARM, "No place for the slot");
    // Switching on again returns the slot already in use, and switching off without a monitor
    // changes nothing in it.
    if (!c->monitor) {
      c->monitor = std::make_unique<MixerSlot>();
      c->monitor->txSlot = board_.bus().Allocate(c->monitor.get());
    }
    *slot = c->monitor->txSlot;
  } else if (c->monitor) {
    board_.bus().Release(c->monitor->txSlot);
    c->monitor.reset();
  }
  UpdateMixer(*c);
  return 0;
}

int DcbBoard::DigitMask(long h, int confId, unsigned short mask, int action, unsigned short* current) {
  Conference* c = Find(h, confId);
  if (!c) return -1;
  // A non-null current makes this a plain read that ignores mask and action. Otherwise the mask is
  // replaced, extended or reduced: subtracting 0x1 from 0x5 leaves 0x4.
  if (current) return *current = c->digitMask, 0;
  switch (action) {
    case CBA_SETMSK: c->digitMask = mask; break;
    case CBA_ADDMSK: c->digitMask |= mask; break;
    case CBA_SUBMSK: c->digitMask &= static_cast<unsigned short>(~mask); break;
    default: return Fail(h, E_MSBADPARM, "Unknown mask action");
  }
  return 0;
}

int DcbBoard::SetParm(long h, int param, const void* value) {
  if (!value) return Fail(h, E_MSBADPARM, "No value");
  // Exactly four bytes are copied whatever the parameter, so value must point to at least that
  // many; GetParm writes the same amount.
  std::memcpy(&parms_[param], value, sizeof(int32_t));
  return 0;
}

int DcbBoard::GetParm(long h, int param, void* value) {
  if (!value) return Fail(h, E_MSBADPARM, "No place for the value");
  std::memcpy(value, &parms_[param], sizeof(int32_t));
  return 0;
}

void DcbBoard::UpdateMixer(Conference& c) {
  board_.bus().SetMixer(&c, [this, &c](ScBus& bus) {
    std::vector<MixParty> mix;
    // Rebuilt on each run, so List with talkersOnly shows the latest state.
    c.talking.clear();
    for (const Member& m : c.members) {
      mix.push_back({m.cdt.chan_num, m.out->txSlot, (m.cdt.chan_attr & MSPA_RO) != 0});
      const Frame& said = bus.Heard(m.cdt.chan_num);
      if (Talking(said)) c.talking.insert(m.cdt.chan_num);
      std::string digits;
      for (char d : said.digits)
        if (c.digitMask & DigitMaskBit(d)) digits += d;
      if (digits.empty()) continue;
      DCB_DIGITS data{};
      data.dsp = static_cast<uint8_t>(c.dsp);
      data.confid = c.id;
      data.chan_num = m.cdt.chan_num;
      data.chan_sel = m.cdt.chan_sel;
      // The record starts zeroed and one byte is held back, so the text stays terminated even when
      // digits are cut.
      std::strncpy(data.digits, digits.c_str(), sizeof data.digits - 1);
      std::string dsp = name_ + "D" + std::to_string(c.dsp);
      // Each handle open on the conference's DSP gets its own copy of the event; handles on the
      // board or on other DSPs are passed over.
      for (Device* d : board_.devices().HandlesOf(this))
        if (d->kind == DeviceKind::DcbDsp && board_.devices().Name(d->handle) == dsp)
          EventQueue::Get().Post(d->handle, DCBEV_DIGIT, &data, sizeof data);
    }
    // Passing -1 means there is no monitor slot to feed.
    MixConference(bus, mix, c.monitor ? c.monitor->txSlot : -1);
  });
}

}  // namespace simboard
