// Time slots, the listen graph and one tick of audio over them.
#include "bus/scbus.h"

#include <algorithm>

namespace simboard {

void MixInto(std::vector<int16_t>& out, const std::vector<int16_t>& in) {
  if (out.size() < in.size()) out.resize(in.size(), 0);
  for (size_t i = 0; i < in.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp(out[i] + in[i], -32768, 32767));
}

int ScBus::Allocate(Endpoint* owner) {
  auto free = std::find(owners_.begin(), owners_.end(), nullptr);
  if (free != owners_.end()) {
    *free = owner;
    return static_cast<int>(free - owners_.begin());
  }
  owners_.push_back(owner);
  frames_.emplace_back();
  listeners_.emplace_back();
  return static_cast<int>(owners_.size() - 1);
}

void ScBus::Release(int slot) {
  if (slot < 0 || slot >= SlotCount()) return;
  owners_[slot] = nullptr;
  frames_[slot].Clear();
  for (Endpoint* e : listeners_[slot]) e->listenSlot_ = -1;
  listeners_[slot].clear();
}

Endpoint* ScBus::Owner(int slot) const { return slot >= 0 && slot < SlotCount() ? owners_[slot] : nullptr; }

void ScBus::Listen(Endpoint* e, int slot) {
  if (e->listenSlot_ >= 0 && e->listenSlot_ < SlotCount()) std::erase(listeners_[e->listenSlot_], e);
  e->listenSlot_ = slot >= 0 && slot < SlotCount() ? slot : -1;
  if (e->listenSlot_ >= 0) listeners_[e->listenSlot_].push_back(e);
}

// One engaged during a pause is ticked from the next tick on; as a listener
// it still hears this one, or a digit that rode on this tick's frame is lost.
void ScBus::Engage(Endpoint* e) {
  if (e->engaged_) return;
  e->engaged_ = true;
  if (!paused_) return engaged_.push_back(e);
  arrivals_.push_back(e);
}

// A tick in progress steps over the hole.
void ScBus::Forget(Endpoint* e) {
  Listen(e, -1);
  if (ticking_) {
    std::replace(engaged_.begin(), engaged_.end(), e, static_cast<Endpoint*>(nullptr));
    std::replace(hearing_.begin(), hearing_.end(), e, static_cast<Endpoint*>(nullptr));
  } else {
    std::erase(engaged_, e);
  }
  std::erase(arrivals_, e);
  e->engaged_ = false;
  for (Endpoint*& o : owners_)
    if (o == e) o = nullptr;
}

void ScBus::SetMixer(const void* key, Mixer mixer) {
  RemoveMixer(key);
  mixers_.emplace_back(key, std::move(mixer));
}

void ScBus::RemoveMixer(const void* key) {
  std::erase_if(mixers_, [key](const auto& m) { return m.first == key; });
}

const Frame& ScBus::Heard(int slot) const {
  return slot >= 0 && slot < SlotCount() && owners_[slot] ? frames_[slot] : silent_;
}

void ScBus::ConsumeOnce(Endpoint* e, int64_t now) {
  if (!e || e->lastTick_ == tick_) return;
  e->lastTick_ = tick_;
  e->Consume(Heard(e->listenSlot_), now);
}

bool ScBus::PauseHere(const Pause& pause) {
  if (!pause) return true;
  const uint64_t resets = resets_;
  paused_ = true;
  const bool paused = pause();
  paused_ = false;
  return !paused || resets == resets_;
}

void ScBus::GatherHearing() {
  hearing_.clear();
  for (const std::vector<int>* slots : {&active_, &previous_})
    for (int s : *slots) hearing_.insert(hearing_.end(), listeners_[s].begin(), listeners_[s].end());
}

// Nothing is held across a pause (a reference into the slots' vectors, an
// endpoint read before it): what others do meanwhile may move or end them.
void ScBus::Tick(int64_t now, const Pause& pause) {
  ++tick_;
  ticking_ = true;
  struct Done {
    bool& ticking;
    ~Done() { ticking = false; }
  } done{ticking_};
  for (int s : active_) frames_[s].Clear();
  previous_.swap(active_);
  active_.clear();
  // Producing may engage further endpoints: index, not iterators.
  for (size_t i = 0; i < engaged_.size(); ++i) {
    if (!PauseHere(pause)) return;
    Endpoint* e = engaged_[i];
    if (!e || e->txSlot < 0) continue;
    Frame& f = frames_[e->txSlot];
    f.Clear();
    e->Produce(f, now);
    if (f.active) active_.push_back(e->txSlot);
  }
  for (auto& [key, mixer] : mixers_) mixer(*this);
  for (size_t i = 0; i < engaged_.size(); ++i) {
    if (!PauseHere(pause)) return;
    ConsumeOnce(engaged_[i], now);
  }
  GatherHearing();
  for (size_t i = 0; i < hearing_.size(); ++i) {
    if (!PauseHere(pause)) return;
    ConsumeOnce(hearing_[i], now);
  }
  hearing_.clear();
  std::erase_if(engaged_, [](Endpoint* e) {
    if (!e) return true;
    if (e->Busy()) return false;
    e->engaged_ = false;
    return true;
  });
  engaged_.insert(engaged_.end(), arrivals_.begin(), arrivals_.end());
  arrivals_.clear();
}

void ScBus::Reset() {
  ++resets_;
  owners_.clear();
  frames_.clear();
  listeners_.clear();
  engaged_.clear();
  arrivals_.clear();
  hearing_.clear();
  active_.clear();
  previous_.clear();
  mixers_.clear();
}

}  // namespace simboard
