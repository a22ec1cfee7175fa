// The SC bus: every transmitter owns a time slot; any endpoint listens to at
// most one slot. Each tick the engaged endpoints fill their slot's frame,
// then the mixers (conferences) build their output slots, then every
// engaged endpoint and every listener of a slot that carried something
// (now or in the tick before) gets the frame of the slot it listens to.
#pragma once
#include <functional>
#include <vector>

#include "bus/frame.h"

namespace simboard {

class ScBus {
 public:
  // A slot for 'owner' (the lowest free one).
  int Allocate(Endpoint* owner);
  void Release(int slot);
  // The endpoint transmitting on 'slot', or null.
  Endpoint* Owner(int slot) const;
  int SlotCount() const { return static_cast<int>(owners_.size()); }

  // 'e' listens to 'slot' (-1: to nothing).
  void Listen(Endpoint* e, int slot);
  // 'e' is ticked from now until it is no longer busy.
  void Engage(Endpoint* e);
  // Forgets an endpoint that goes away.
  void Forget(Endpoint* e);

  // A mixer runs between transmit and receive; it reads frames and writes
  // the frames of the slots it owns, marking them with MarkActive.
  using Mixer = std::function<void(ScBus&)>;
  void SetMixer(const void* key, Mixer mixer);
  void RemoveMixer(const void* key);
  Frame& FrameOf(int slot) { return frames_[slot]; }
  void MarkActive(int slot) { active_.push_back(slot); }
  const Frame& Heard(int slot) const;

  // True when a tick would do anything.
  bool Idle() const { return engaged_.empty() && active_.empty() && previous_.empty() && mixers_.empty(); }
  void Tick(int64_t now);
  void Reset();

 private:
  void ConsumeOnce(Endpoint* e, int64_t now);

  std::vector<Endpoint*> owners_;
  std::vector<Frame> frames_;
  std::vector<std::vector<Endpoint*>> listeners_;  // by slot
  std::vector<Endpoint*> engaged_;
  std::vector<int> active_, previous_;
  std::vector<std::pair<const void*, Mixer>> mixers_;
  Frame silent_;
  uint64_t tick_ = 0;
};

}  // namespace simboard
