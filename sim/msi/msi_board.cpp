// MSI stations and their conferences.
#include "msi/msi_board.h"

#include <algorithm>
#include <cstring>

#include "board/board.h"
#include "srl/event_queue.h"

namespace simboard {
namespace {

// Keeps the stations of one MSI board, their hook and ring state, and the conferences that mix
// them. Calls made on a handle report errors through Fail, while the hook operations return an
// error text. Changes to a station are posted as events to the handles open on it. Each conference
// member gets a bus time slot of its own for the mix it hears; Join reserves it, Leave gives it
// back, and UpdateMixer registers the callback that mixes from the current member list.
constexpr long kBadParm = 0x100 + 2, kBadState = 0x100 + 3, kNoResource = 0x100 + 4, kBadConf = 0x100 + 5;

}  // namespace

MsiBoard::MsiBoard(Board& board, int number, const BoardSpec& spec)
    : board_(board), name_("msiB" + std::to_string(number)), spec_(spec) {
  for (int s = 1; s <= spec.channels; ++s) {
    // Stations are allocated singly so that their addresses, held by the bus, ring timers and
    // device handles, stay valid while the vector grows.
    auto st = std::make_unique<Station>();
    st->number = s;
    st->name = name_ + "C" + std::to_string(s);
    st->txSlot = board_.bus().Allocate(st.get());
    stations_.push_back(std::move(st));
  }
}

// The mixer callbacks and ring timers hold references into this object, so they are withdrawn
// before the conferences and stations are destroyed.
MsiBoard::~MsiBoard() {
  for (auto& [id, c] : conferences_) board_.bus().RemoveMixer(c.get());
  for (auto& s : stations_) {
    if (s->ringTimer) board_.Cancel(s->ringTimer);
    board_.bus().Forget(s.get());
  }
}

bool MsiBoard::Owns(std::string_view name, int* station) const {
  if (name.substr(0, name_.size()) != name_) return false;
  std::string_view rest = name.substr(name_.size());
  if (rest.empty()) return *station = 0, true;
  // This also separates boards with a common prefix: for board "msiB1", "msiB1C12" gives station
  // 12, but "msiB10" leaves "0" and is refused.
  if (rest[0] != 'C' || rest.size() < 2) return false;
  int s = 0;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
    s = s * 10 + (c - '0');
  }
  if (s < 1 || s > StationCount()) return false;
  *station = s;
  return true;
}

MsiBoard::Station* MsiBoard::StationAt(int number) {
  return number >= 1 && number <= StationCount() ? stations_[number - 1].get() : nullptr;
}

int MsiBoard::Fail(long h, long code, const char* text) {
  board_.devices().SetError(h, code, text);
  return -1;
}

// The event's data is one 32-bit word whose first 16 bits say what happened.
void MsiBoard::Signal(Station& s, unsigned short what) {
  const uint32_t data = what;
  for (Device* d : board_.devices().HandlesOf(&s))
    if (s.mask & what) EventQueue::Get().Post(d->handle, MSEV_SIGNAL, &data, sizeof data);
}

// Unlike Signal, this ignores the station's mask: ring results reach each open handle.
void MsiBoard::RingEvent(Station& s, long type, unsigned short what) {
  const uint32_t data = what;
  for (Device* d : board_.devices().HandlesOf(&s)) EventQueue::Get().Post(d->handle, type, &data, sizeof data);
}

int MsiBoard::Ring(long h, Station& s, int rings, int cadence, const char* callerId) {
  if (s.ringing) return Fail(h, kBadState, "The station is ringing already");
  // Off hook is not a failure of the call: it returns 0, and the caller learns from MSEV_NORING
  // that nothing rang.
  if (s.offHook) {
    RingEvent(s, MSEV_NORING, 0xDB);
    return 0;
  }
  s.ringing = true;
  // At least one cycle runs even for 0 rings. With 3, RingCycle counts 2, 1, 0 and ends the
  // ringing after the third cycle.
  s.ringsLeft = std::max(rings, 1);
  s.rings.push_back("cadence=" + std::to_string(cadence) + " cid=" + (callerId ? callerId : ""));
  s.ringTimer = board_.After(board_.settings().ringCycleMs, [this, &s] { RingCycle(s); });
  board_.Notify();
  return 0;
}

void MsiBoard::RingCycle(Station& s) {
  // The timer has fired, so its id is cleared before anything else can try to cancel it.
  s.ringTimer = 0;
  if (!s.ringing) return;
  if (--s.ringsLeft > 0) {
    s.ringTimer = board_.After(board_.settings().ringCycleMs, [this, &s] { RingCycle(s); });
    return;
  }
  s.ringing = false;
  RingEvent(s, MSEV_RING, MSMM_TERM);
  board_.Notify();
}

int MsiBoard::StopRing(long h, Station& s, int function) {
  if (function != MTF_RING) return Fail(h, kBadParm, "Only ringing can be stopped");
  if (!s.ringing) return 0;
  s.ringing = false;
  // A timer left running would be taken for the next ring's own and use up one of its cycles
  // early.
  if (s.ringTimer) board_.Cancel(s.ringTimer), s.ringTimer = 0;
  RingEvent(s, MSEV_RING, MSMM_RNGSTOP);
  return 0;
}

int MsiBoard::SetStationParm(long h, Station& s, int param, const void* value) {
  if (!value) return Fail(h, kBadParm, "No value");
  int32_t v = 0;
  // Four bytes are read whatever the parameter, so the caller's value must be at least that long;
  // copying avoids any demand on its alignment.
  std::memcpy(&v, value, sizeof v);
  s.parms[param] = v;
  if (param == MSG_BATTERY) s.battery = v != 0;
  board_.Notify();
  return 0;
}

int MsiBoard::SetEventMask(long h, Station& s, int event, unsigned short mask, int action) {
  if (event != MSEV_SIGMSK) return Fail(h, kBadParm, "Only the signalling events have a mask");
  // Action 0 replaces the mask, 1 adds bits and 2 removes them: removing 0x1 from 0x5 leaves 0x4.
  if (action == 0) s.mask = mask;
  else if (action == 1) s.mask |= mask;
  else if (action == 2) s.mask &= static_cast<unsigned short>(~mask);
  else return Fail(h, kBadParm, "Unknown mask action");
  return 0;
}

int MsiBoard::SetBoardParm(long h, int param, const void* value) {
  if (!value) return Fail(h, kBadParm, "No value");
  const auto* p = static_cast<const unsigned char*>(value);
  boardParms_[param].assign(p, p + sizeof(int32_t));
  return 0;
}

int MsiBoard::GetBoardParm(long h, int param, void* value) {
  if (!value) return Fail(h, kBadParm, "No place for the value");
  std::vector<unsigned char>& v = boardParms_[param];
  // A parameter never set gets a new entry here, which the resize fills with zeros, so it reads as
  // 0.
  v.resize(sizeof(int32_t));
  std::memcpy(value, v.data(), v.size());
  return 0;
}

std::string MsiBoard::OffHook(int station) {
  Station* s = StationAt(station);
  if (!s) return "no station " + std::to_string(station) + " on " + name_;
  if (s->offHook) return "the station is off hook already";
  s->offHook = true;
  // Answering ends the ringing first, so handles get the ring event before the off-hook signal.
  if (s->ringing) {
    s->ringing = false;
    if (s->ringTimer) board_.Cancel(s->ringTimer), s->ringTimer = 0;
    RingEvent(*s, MSEV_RING, MSMM_RNGOFFHK);
  }
  Signal(*s, MSMM_OFFHOOK);
  board_.Notify();
  return "";
}

std::string MsiBoard::OnHook(int station) {
  Station* s = StationAt(station);
  if (!s) return "no station " + std::to_string(station) + " on " + name_;
  if (!s->offHook) return "the station is on hook already";
  s->offHook = false;
  Signal(*s, MSMM_ONHOOK);
  board_.Notify();
  return "";
}

std::string MsiBoard::Flash(int station) {
  Station* s = StationAt(station);
  if (!s) return "no station " + std::to_string(station) + " on " + name_;
  if (!s->offHook) return "a station on hook cannot flash";
  Signal(*s, MSMM_HOOKFLASH);
  return "";
}

// Each member of each registered conference takes one resource: of 8, conferences of 3 and 2
// members leave 3.
int MsiBoard::FreeResources() const {
  int used = 0;
  for (const auto& [id, c] : conferences_) used += static_cast<int>(c->members.size());
  return spec_.resources - used;
}

// The slot a member speaks on: the given time slot itself, or the station's transmit slot. It is
// not the slot the member hears.
int MsiBoard::SaidSlot(const MS_CDT& cdt) {
  if (cdt.chan_sel == MSPN_TS) return cdt.chan_num;
  Station* s = StationAt(cdt.chan_num);
  return s ? s->txSlot : -1;
}

// The checks all come before the allocation, so a refused member leaves no slot or connection to
// undo.
bool MsiBoard::Join(long h, Conference& c, MS_CDT* cdt) {
  if (cdt->chan_sel != MSPN_TS && cdt->chan_sel != MSPN_STATION)
    return Fail(h, kBadParm, "Members are stations or time slots"), false;
  if (cdt->chan_sel == MSPN_STATION && !StationAt(cdt->chan_num)) return Fail(h, kBadParm, "No such station"), false;
  if (cdt->chan_sel == MSPN_TS && !board_.bus().Owner(cdt->chan_num))
    return Fail(h, kBadParm, "No transmitter on the time slot"), false;
  for (const Member& m : c.members)
    if (m.cdt.chan_num == cdt->chan_num && m.cdt.chan_sel == cdt->chan_sel)
      return Fail(h, kBadParm, "Already a member"), false;
  if (FreeResources() < 1) return Fail(h, kNoResource, "No conference resource left"), false;
  Member m{*cdt, std::make_unique<MixerSlot>()};
  m.out->txSlot = board_.bus().Allocate(m.out.get());
  // A station hears its conference directly; a time slot is told where to listen.
  if (cdt->chan_sel == MSPN_STATION) board_.bus().Listen(StationAt(cdt->chan_num), m.out->txSlot);
  // The caller gets the slot to listen to in the same field that brought the attributes. The
  // member's copy was taken before this, so it still holds the attributes UpdateMixer reads.
  cdt->chan_attr = m.out->txSlot;
  c.members.push_back(std::move(m));
  return true;
}

// Only the bus side is undone; the caller still has to drop the member from the list or discard
// the conference.
void MsiBoard::Leave(Member& m) {
  if (m.cdt.chan_sel == MSPN_STATION) board_.bus().Listen(StationAt(m.cdt.chan_num), -1);
  board_.bus().Release(m.out->txSlot);
}

MsiBoard::Conference* MsiBoard::Find(long h, int confId) {
  auto it = conferences_.find(confId);
  if (it == conferences_.end()) return Fail(h, kBadConf, "No such conference"), nullptr;
  return it->second.get();
}

int MsiBoard::Establish(long h, MS_CDT* cdt, int count, int attributes, int* confId) {
  (void)attributes;
  if (!cdt || count < 1 || !confId) return Fail(h, kBadParm, "No members");
  auto c = std::make_unique<Conference>();
  c->id = nextId_++;
  for (int i = 0; i < count; ++i)
    if (!Join(h, *c, &cdt[i])) {
      // The conference has no mixer and is not in the map yet, so releasing the members already
      // joined is enough.
      for (Member& m : c->members) Leave(m);
      return -1;
    }
  *confId = c->id;
  UpdateMixer(*c);
  // Moving the pointer leaves the Conference at its address, so the reference held by the mixer
  // callback stays good.
  conferences_[c->id] = std::move(c);
  return 0;
}

int MsiBoard::Delete(long h, int confId) {
  Conference* c = Find(h, confId);
  if (!c) return -1;
  for (Member& m : c->members) Leave(m);
  // The callback refers to the conference, so it has to go before the erase destroys it.
  board_.bus().RemoveMixer(c);
  conferences_.erase(confId);
  return 0;
}

int MsiBoard::Add(long h, int confId, MS_CDT* cdt) {
  Conference* c = Find(h, confId);
  if (!c || !cdt) return c ? Fail(h, kBadParm, "No member") : -1;
  if (!Join(h, *c, cdt)) return -1;
  UpdateMixer(*c);
  return 0;
}

int MsiBoard::Remove(long h, int confId, const MS_CDT* cdt) {
  Conference* c = Find(h, confId);
  if (!c || !cdt) return c ? Fail(h, kBadParm, "No member") : -1;
  auto m = std::find_if(c->members.begin(), c->members.end(), [&](const Member& x) {
    return x.cdt.chan_num == cdt->chan_num && x.cdt.chan_sel == cdt->chan_sel;
  });
  if (m == c->members.end()) return Fail(h, kBadParm, "Not a member");
  // Leave needs the member's output slot, which the erase destroys.
  Leave(*m);
  c->members.erase(m);
  UpdateMixer(*c);
  return 0;
}

int MsiBoard::SetMember(long h, int confId, const MS_CDT* cdt) {
  Conference* c = Find(h, confId);
  if (!c || !cdt) return c ? Fail(h, kBadParm, "No member") : -1;
  for (Member& m : c->members)
    if (m.cdt.chan_num == cdt->chan_num && m.cdt.chan_sel == cdt->chan_sel) {
      // Only the attributes change. The callback reads them from the member when it runs, so the
      // mixer need not be set again.
      m.cdt.chan_attr = cdt->chan_attr;
      return 0;
    }
  return Fail(h, kBadParm, "Not a member");
}

void MsiBoard::UpdateMixer(Conference& c) {
  board_.bus().SetMixer(&c, [this, &c](ScBus& bus) {
    std::vector<MixParty> mix;
    // Each party is the slot it speaks on, the slot it hears the mix on, and whether MSPA_RO is
    // set.
    for (const Member& m : c.members) mix.push_back({SaidSlot(m.cdt), m.out->txSlot, (m.cdt.chan_attr & MSPA_RO) != 0});
    MixConference(bus, mix, -1);
  });
}

}  // namespace simboard
