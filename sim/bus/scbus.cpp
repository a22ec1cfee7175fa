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

void ScBus::Engage(Endpoint* e) {
  if (e->engaged_) return;
  e->engaged_ = true;
  engaged_.push_back(e);
}

void ScBus::Forget(Endpoint* e) {
  Listen(e, -1);
  std::erase(engaged_, e);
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
  if (e->lastTick_ == tick_) return;
  e->lastTick_ = tick_;
  e->Consume(Heard(e->listenSlot_), now);
}

void ScBus::Tick(int64_t now) {
  ++tick_;
  for (int s : active_) frames_[s].Clear();
  previous_.swap(active_);
  active_.clear();
  // Producing may engage further endpoints: index, not iterators.
  for (size_t i = 0; i < engaged_.size(); ++i) {
    Endpoint* e = engaged_[i];
    if (e->txSlot < 0) continue;
    Frame& f = frames_[e->txSlot];
    f.Clear();
    e->Produce(f, now);
    if (f.active) active_.push_back(e->txSlot);
  }
  for (auto& [key, mixer] : mixers_) mixer(*this);
  for (size_t i = 0; i < engaged_.size(); ++i) ConsumeOnce(engaged_[i], now);
  for (const std::vector<int>* slots : {&active_, &previous_})
    for (int s : *slots)
      for (size_t i = 0; i < listeners_[s].size(); ++i) ConsumeOnce(listeners_[s][i], now);
  std::erase_if(engaged_, [](Endpoint* e) {
    if (e->Busy()) return false;
    e->engaged_ = false;
    return true;
  });
}

void ScBus::Reset() {
  owners_.clear();
  frames_.clear();
  listeners_.clear();
  engaged_.clear();
  active_.clear();
  previous_.clear();
  mixers_.clear();
}

}  // namespace simboard
