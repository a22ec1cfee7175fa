// The SC bus: every transmitter owns a time slot; any endpoint listens to at
// most one slot. Each tick the engaged endpoints fill their slot's frame,
// then the mixers (conferences) build their output slots, then every
// engaged endpoint and every listener of a slot that carried something
// (now or in the tick before) gets the frame of the slot it listens to.
// A tick may pause between two endpoints and let others change the bus:
// an endpoint they engage is ticked from the next tick on, one they take
// away is not ticked again, and what they change on an endpoint already
// engaged shows from wherever the tick is.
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
  bool Idle() const {
    return engaged_.empty() && arrivals_.empty() && active_.empty() && previous_.empty() && mixers_.empty();
  }
  // Where the tick may let others in: true when it did.
  using Pause = std::function<bool()>;
  void Tick(int64_t now, const Pause& pause = {});
  void Reset();

 private:
  // False when the bus was reset while the tick paused: the tick ends.
  bool PauseHere(const Pause& pause);
  void ConsumeOnce(Endpoint* e, int64_t now);
  // The listeners of the slots that carry something now or did in the tick before.
  void GatherHearing();

  std::vector<Endpoint*> owners_;
  std::vector<Frame> frames_;
  std::vector<std::vector<Endpoint*>> listeners_;  // by slot
  std::vector<Endpoint*> engaged_;   // null: forgotten during a tick
  std::vector<Endpoint*> arrivals_;  // engaged during a pause
  std::vector<Endpoint*> hearing_;   // this tick's listeners of the slots that carry something
  std::vector<int> active_, previous_;
  std::vector<std::pair<const void*, Mixer>> mixers_;
  Frame silent_;
  uint64_t tick_ = 0;
  uint64_t resets_ = 0;
  bool ticking_ = false, paused_ = false;
};

}  // namespace simboard
