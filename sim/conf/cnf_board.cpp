// CNF conferences and parties.
#include "conf/cnf_board.h"

#include <algorithm>

#include "board/board.h"
#include "srl/event_queue.h"

namespace simboard {
namespace {

// Keeps a board's conferences and parties and turns requests on their handles into list changes,
// mixer updates and events. A handle leads back to its object through the board's device table,
// where the open methods registered it. AddParty and CloseParty change membership and then call
// UpdateMixer, whose callback mixes the audio and detects talkers and digits. Refusals go through
// Fail, which records the error for the calling thread and on the device.
thread_local uint32_t t_error = 0;
thread_local const char* t_errorText = "No error";

}  // namespace

// Reports the latest failure on this thread; successful calls do not clear it, so it means
// something just after a call has failed.
void CnfLastError(uint32_t* code, const char** text) {
  *code = t_error;
  *text = t_errorText;
}

CnfBoard::CnfBoard(Board& board, int number, const BoardSpec& spec)
    : board_(board), name_("cnfB" + std::to_string(number)), spec_(spec) {}

// The mixer callbacks hold references to this board and its conferences, so they must leave the
// bus before the members are destroyed.
CnfBoard::~CnfBoard() {
  for (auto& c : conferences_) board_.bus().RemoveMixer(c.get());
  for (auto& p : parties_) board_.bus().Forget(p.get());
}

// A negative h means there is no device to carry the error, so just the thread's copy is set. The
// -1 lets callers fail in one return statement.
int CnfBoard::Fail(long h, uint32_t code, const char* text) {
  t_error = code;
  t_errorText = text;
  if (h >= 0) board_.devices().SetError(h, code, text);
  return -1;
}

// Each call opens another handle on the same board object. withEvent is what separates cnf_Open,
// which also reports by event, from cnf_OpenEx.
long CnfBoard::OpenBoard(bool withEvent) {
  long h = board_.devices().Open(name_, DeviceKind::CnfBoard, this);
  if (h < 0) return Fail(-1, ECNF_INVALID_DEVICE, "Device cannot be opened");
  if (withEvent) EventQueue::Get().Post(h, CNFEV_OPEN);
  return h;
}

// Closes just this handle; the conferences and parties in the lists are left as they are.
int CnfBoard::Close(long h) { return board_.devices().Close(h) ? 0 : Fail(-1, ECNF_INVALID_DEVICE, "Invalid device"); }

long CnfBoard::OpenConference(long board, const char* name) {
  if (static_cast<int>(conferences_.size()) >= spec_.conferences)
    return Fail(board, ECNF_NO_RESOURCE, "No conference resource left");
  auto c = std::make_unique<Conference>();
  // A null or empty name gets a generated one, such as "cnfB1C1". The counter advances just for
  // generated names and does not go back when a conference closes.
  c->name = name && *name ? name : name_ + "C" + std::to_string(nextConference_++);
  // The device table keeps the raw pointer. The object lives on the heap, so moving its owner into
  // the vector below does not change the address.
  c->handle = board_.devices().Open(c->name, DeviceKind::CnfConference, c.get());
  CNF_OPEN_INFO info{CNF_LIST_VERSION, c->name.c_str(), static_cast<int>(c->handle)};
  EventQueue::Get().Post(board, CNFEV_OPEN_CONF, &info, sizeof info);
  long h = c->handle;
  conferences_.push_back(std::move(c));
  return h;
}

long CnfBoard::OpenParty(long board, const char* name) {
  if (static_cast<int>(parties_.size()) >= spec_.parties) return Fail(board, ECNF_NO_RESOURCE, "No party resource left");
  auto p = std::make_unique<Party>();
  p->name = name && *name ? name : name_ + "P" + std::to_string(nextParty_++);
  p->handle = board_.devices().Open(p->name, DeviceKind::CnfParty, p.get());
  // The party's own transmit slot, which UpdateMixer passes to the mixer along with the slot the
  // party listens to.
  p->txSlot = board_.bus().Allocate(p.get());
  CNF_OPEN_INFO info{CNF_LIST_VERSION, p->name.c_str(), static_cast<int>(p->handle)};
  EventQueue::Get().Post(board, CNFEV_OPEN_PARTY, &info, sizeof info);
  long h = p->handle;
  parties_.push_back(std::move(p));
  return h;
}

CnfBoard::Conference* CnfBoard::ConferenceOf(long h) {
  // The kind check is what makes the cast valid: a handle of this kind was registered with a
  // Conference pointer. Other handles give null.
  Device* d = board_.devices().Find(h, DeviceKind::CnfConference);
  return d ? static_cast<Conference*>(d->object) : nullptr;
}

CnfBoard::Party* CnfBoard::PartyOf(long h) {
  Device* d = board_.devices().Find(h, DeviceKind::CnfParty);
  return d ? static_cast<Party*>(d->object) : nullptr;
}

int CnfBoard::CloseConference(long h) {
  Conference* c = ConferenceOf(h);
  if (!c) return Fail(h, ECNF_INVALID_DEVICE, "Invalid device");
  // The parties stay open without a conference, so they can be added to another one.
  for (Party* p : c->parties) p->conference = nullptr;
  // Sent while the conference and its handle still exist. The mixer must then go before the object
  // is erased, because its callback refers to it; c dangles after the erase.
  Notify(*c, CNFEV_CONF_CLOSED, nullptr, 0);
  board_.bus().RemoveMixer(c);
  board_.devices().Close(h);
  std::erase_if(conferences_, [c](const auto& x) { return x.get() == c; });
  return 0;
}

int CnfBoard::CloseParty(long h) {
  Party* p = PartyOf(h);
  if (!p) return Fail(h, ECNF_INVALID_DEVICE, "Invalid device");
  // The conference must stop listing the party before it is destroyed, since the mixer callback
  // walks that list.
  if (p->conference) {
    std::erase(p->conference->parties, p);
    UpdateMixer(*p->conference);
  }
  board_.bus().Release(p->txSlot);
  board_.bus().Forget(p);
  board_.devices().Close(h);
  std::erase_if(parties_, [p](const auto& x) { return x.get() == p; });
  return 0;
}

void CnfBoard::PostList(long h, long event, const std::vector<int32_t>& handles) {
  // The event owns the handle list and the info record points into it. So the list is filled
  // first, must not be resized afterwards, and does not depend on the caller's vector. An empty
  // list is sent with count 0.
  auto ev = std::make_shared<SimEvent>();
  ev->dev = h;
  ev->type = event;
  ev->list = handles;
  CNF_LIST_INFO info{CNF_LIST_VERSION, static_cast<uint32_t>(handles.size()),
                     reinterpret_cast<uint32_t*>(ev->list.data())};
  ev->SetData(&info, sizeof info);
  EventQueue::Get().Post(std::move(ev));
}

void CnfBoard::Notify(Conference& c, long event, const void* data, size_t len) {
  // Delivers just what SwitchEvents enabled on this conference; replies to requests bypass this
  // and are posted directly.
  if (c.notifications.count(static_cast<uint32_t>(event))) EventQueue::Get().Post(c.handle, event, data, len);
}

// Checks the whole list before changing anything, so one bad party leaves the conference as it
// was. A bad conference or list returns -1, but a bad party returns 0 and is reported by the
// failed event, which carries the full list.
int CnfBoard::AddParty(long conf, const CNF_PARTY_INFO* info, bool add) {
  Conference* c = ConferenceOf(conf);
  if (!c) return Fail(conf, ECNF_INVALID_DEVICE, "Invalid device");
  if (!info || !info->pPartyList || info->unPartyCount == 0) return Fail(conf, ECNF_INVALID_PARM, "Invalid party list");
  std::vector<int32_t> handles(info->pPartyList, info->pPartyList + info->unPartyCount);
  long event = add ? CNFEV_ADD_PARTY : CNFEV_REMOVE_PARTY;
  for (int32_t h : handles) {
    Party* p = PartyOf(h);
    // The null test comes first because the later cases read the party. A party must be removed
    // from its present conference before it can join another.
    const char* why = !p                              ? "Invalid party device"
                      : add && p->conference          ? "The party is already in a conference"
                      : !add && p->conference != c    ? "The party is not in this conference"
                                                      : nullptr;
    if (why) {
      Fail(conf, !p ? ECNF_INVALID_DEVICE : add ? ECNF_PARTY_IN_CONF : ECNF_PARTY_NOT_IN_CONF, why);
      PostList(conf, event | CNFEV_FAILED, handles);
      return 0;
    }
  }
  for (int32_t h : handles) {
    Party* p = PartyOf(h);
    if (add) c->parties.push_back(p), p->conference = c;
    else std::erase(c->parties, p), p->conference = nullptr;
  }
  // The mix is brought up to date before the completion event goes out; the optional notifications
  // follow, one for each party.
  UpdateMixer(*c);
  PostList(conf, event, handles);
  for (int32_t h : handles) Notify(*c, add ? CNFEV_PARTY_ADDED : CNFEV_PARTY_REMOVED, &h, sizeof h);
  return 0;
}

void CnfBoard::UpdateMixer(Conference& c) {
  // Without parties there is nothing to mix; the next successful add installs the mixer again.
  if (c.parties.empty()) return board_.bus().RemoveMixer(&c);
  // The conference is captured by reference, so each run sees the current parties and
  // notifications. It must therefore outlive the mixer.
  board_.bus().SetMixer(&c, [this, &c](ScBus& bus) {
    std::vector<MixParty> mix;
    std::set<Party*> talking;
    for (Party* p : c.parties) {
      mix.push_back({p->ListenSlot(), p->txSlot, false});
      const Frame& said = bus.Heard(p->ListenSlot());
      if (Talking(said)) talking.insert(p);
      // Each digit heard becomes its own event, naming the party it came from.
      for (char d : said.digits) {
        CNF_DTMF_EVENT_INFO info{CNF_LIST_VERSION, static_cast<int>(p->handle), static_cast<uint32_t>(d)};
        Notify(c, CNFEV_DTMF_DETECTED, &info, sizeof info);
      }
    }
    MixConference(bus, mix, -1);
    // Talkers are reported on change: going from A to A and B posts both handles, an unchanged set
    // posts nothing, and silence posts an empty list. The set is ordered by pointer, so the
    // handles are not in joining order.
    if (talking != c.talking) {
      c.talking = talking;
      std::vector<int32_t> handles;
      for (Party* p : talking) handles.push_back(static_cast<int32_t>(p->handle));
      if (c.notifications.count(CNFEV_ACTIVE_TALKER)) PostList(c.handle, CNFEV_ACTIVE_TALKER, handles);
    }
  });
}

int CnfBoard::DeviceCount(long board) {
  // The free counts are the limits less what is open: with 10 parties allowed and 3 open it
  // reports 7 free of 10. The open methods enforce the limits, so this can't go below zero.
  CNF_DEVICE_COUNT_INFO info{CNF_LIST_VERSION, static_cast<uint32_t>(spec_.parties - parties_.size()),
                             static_cast<uint32_t>(spec_.parties),
                             static_cast<uint32_t>(spec_.conferences - conferences_.size()),
                             static_cast<uint32_t>(spec_.conferences)};
  EventQueue::Get().Post(board, CNFEV_GET_DEVICE_COUNT, &info, sizeof info);
  return 0;
}

int CnfBoard::ListParties(long conf, bool talkersOnly) {
  Conference* c = ConferenceOf(conf);
  if (!c) return Fail(conf, ECNF_INVALID_DEVICE, "Invalid device");
  std::vector<int32_t> handles;
  // Talkers are those of the latest mixer run, listed in the order they joined. An empty result is
  // still posted, so the requester gets its answer.
  for (Party* p : c->parties)
    if (!talkersOnly || c->talking.count(p)) handles.push_back(static_cast<int32_t>(p->handle));
  PostList(conf, talkersOnly ? CNFEV_GET_ACTIVE_TALKER : CNFEV_GET_PARTY_LIST, handles);
  return 0;
}

int CnfBoard::SwitchEvents(long dev, const CNF_EVENT_INFO* info, bool enable) {
  Conference* c = ConferenceOf(dev);
  if (!c) return Fail(dev, ECNF_INVALID_DEVICE, "Events are switched on a conference");
  // A count of 0 is accepted even with a null list and just produces the completion event.
  if (!info || (info->unEventCount && !info->punEventList)) return Fail(dev, ECNF_INVALID_PARM, "Invalid event list");
  for (uint32_t i = 0; i < info->unEventCount; ++i) {
    if (enable) c->notifications.insert(info->punEventList[i]);
    else c->notifications.erase(info->punEventList[i]);
  }
  EventQueue::Get().Post(dev, enable ? CNFEV_ENABLE_EVENT : CNFEV_DISABLE_EVENT);
  return 0;
}

int CnfBoard::Attributes(long dev, CNF_ATTR_INFO* info, bool set) {
  Conference* c = ConferenceOf(dev);
  if (!c) return Fail(dev, ECNF_INVALID_DEVICE, "Attributes belong to a conference");
  if (!info || (info->unAttrCount && !info->pAttrList)) return Fail(dev, ECNF_INVALID_PARM, "Invalid attribute list");
  for (uint32_t i = 0; i < info->unAttrCount; ++i) {
    CNF_ATTR& a = info->pAttrList[i];
    // Reading fills the caller's own records before the event is posted; an attribute that was
    // never set reads as 0.
    if (set) c->attributes[a.unAttribute] = a.unValue;
    else a.unValue = c->attributes[a.unAttribute];
  }
  EventQueue::Get().Post(dev, set ? CNFEV_SET_ATTRIBUTE : CNFEV_GET_ATTRIBUTE);
  return 0;
}

int CnfBoard::DtmfControl(long board, CNF_DTMF_CONTROL_INFO* info, bool set) {
  if (!info) return Fail(board, ECNF_INVALID_PARM, "No DTMF control record");
  // One record serves the whole board; it starts zeroed, and a read copies it into the caller's
  // record.
  if (set) dtmf_ = *info;
  else *info = dtmf_;
  EventQueue::Get().Post(board, set ? CNFEV_SET_DTMF_CONTROL : CNFEV_GET_DTMF_CONTROL);
  return 0;
}

}  // namespace simboard
