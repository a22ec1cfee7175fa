// What one time slot carries for one board tick (10 ms): the transmitter's
// own bytes and their coding, the same audio as 8 kHz linear samples, the
// DTMF digits that start in this tick and the tone now sounding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "voice/format.h"

namespace simboard {

constexpr int kTickMs = 10;
constexpr int kBusRate = 8000;
constexpr size_t kFrameSamples = kBusRate * kTickMs / 1000;

struct Tone {
  int freq1 = 0, freq2 = 0;  // 0, 0: no tone
  bool operator==(const Tone& o) const { return freq1 == o.freq1 && freq2 == o.freq2; }
  bool Sounding() const { return freq1 || freq2; }
};

struct Frame {
  bool active = false;         // something transmitted on the slot this tick
  AudioFormat format;          // coding of 'raw'
  std::string raw;             // the transmitter's bytes
  std::vector<int16_t> pcm;    // kFrameSamples samples when active
  std::string digits;          // DTMF digits that begin here
  Tone tone;

  void Clear() {
    active = false;
    raw.clear();
    pcm.clear();
    digits.clear();
    tone = Tone{};
  }
};

// Anything that transmits on or listens to the bus. An endpoint asks the
// bus to tick it (ScBus::Engage) when it starts something; it is ticked
// until Busy() turns false. Between, it is ticked only while the slot it
// listens to carries something.
class Endpoint {
 public:
  virtual ~Endpoint() = default;
  // Fills the frame of this endpoint's transmit slot for the tick at 'now'.
  virtual void Produce(Frame& out, int64_t now) { (void)out, (void)now; }
  // What arrived on the slot it listens to (an inactive frame when none).
  virtual void Consume(const Frame& in, int64_t now) { (void)in, (void)now; }
  virtual bool Busy() const { return false; }

  int txSlot = -1;  // owned transmit slot, -1 when none
  int ListenSlot() const { return listenSlot_; }

 private:
  friend class ScBus;
  int listenSlot_ = -1;
  bool engaged_ = false;
  uint64_t lastTick_ = 0;
};

// Sums linear frames into 'out' (clipped); used by the conference mixers.
void MixInto(std::vector<int16_t>& out, const std::vector<int16_t>& in);

}  // namespace simboard
