// Summing the parties of a conference.
#include "conf/mixer.h"

#include <algorithm>
#include <cstdlib>

#include "voice/codec.h"

namespace simboard {
namespace {

// Compared with the absolute 16-bit sample value: one sample of 600 or -600 makes a frame count as
// talk, 599 does not.
constexpr int kTalkLevel = 600;

// Replaces the slot's frame, filling the samples and their encoded bytes together so that both
// forms carry the same audio.
void Emit(ScBus& bus, int slot, const std::vector<int16_t>& pcm) {
  Frame& f = bus.FrameOf(slot);
  f.Clear();
  f.active = true;
  f.format = BusFormat();
  f.pcm = pcm;
  Encoder(f.format).Encode(pcm.data(), pcm.size(), f.raw);
  bus.MarkActive(slot);
}

}  // namespace

bool Talking(const Frame& f) {
  return f.active && std::any_of(f.pcm.begin(), f.pcm.end(), [](int16_t s) { return std::abs(s) >= kTalkLevel; });
}

// said runs parallel to parties, null for listen-only ones. With A and B speaking and C
// listen-only, A gets B, B gets A, and C and the monitor get A+B.
void MixConference(ScBus& bus, const std::vector<MixParty>& parties, int monitorSlot) {
  std::vector<const Frame*> said;
  for (const MixParty& p : parties) said.push_back(p.listenOnly ? nullptr : &bus.Heard(p.inSlot));
  std::vector<int16_t> mix;
  for (size_t i = 0; i < parties.size(); ++i) {
    mix.clear();
    bool any = false;
    for (size_t j = 0; j < parties.size(); ++j)
      if (j != i && said[j] && said[j]->active) MixInto(mix, said[j]->pcm), any = true;
    if (any && parties[i].outSlot >= 0) Emit(bus, parties[i].outSlot, mix);
  }
  if (monitorSlot < 0) return;
  mix.clear();
  bool any = false;
  for (const Frame* f : said)
    if (f && f->active) MixInto(mix, f->pcm), any = true;
  if (any) Emit(bus, monitorSlot, mix);
}

}  // namespace simboard
