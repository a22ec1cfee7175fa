// DTMF and tone samples.
#include "voice/tones.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "voice/codec.h"

namespace simboard {
namespace {

constexpr int kRows[4] = {697, 770, 852, 941};
constexpr int kCols[4] = {1209, 1336, 1477, 1633};
constexpr char kKeys[4][5] = {"123A", "456B", "789C", "*0#D"};

// A wanted frequency of 0 matches nothing, whatever the deviation.
bool Near(int f, int want, int dev) { return want && std::abs(f - want) <= dev; }

}  // namespace

// Each key takes its row's frequency first and its column's second: '5' is {770, 1336}.
Tone DtmfTone(char digit) {
  char d = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (kKeys[r][c] == d) return {kRows[r], kCols[c]};
  return {};
}

// The match is exact and in the order DtmfTone gives, low frequency first; a swapped or slightly
// shifted pair gives 0.
char DtmfDigit(const Tone& tone) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (tone.freq1 == kRows[r] && tone.freq2 == kCols[c]) return kKeys[r][c];
  return 0;
}

// The caller keeps *phase between calls, so that each block carries on the wave where the last one
// stopped. It advances through silence too.
void RenderTone(const Tone& tone, int amplitude, size_t n, long* phase, std::vector<int16_t>& out) {
  constexpr double kTwoPi = 6.283185307179586;
  int parts = (tone.freq1 ? 1 : 0) + (tone.freq2 ? 1 : 0);
  for (size_t i = 0; i < n; ++i, ++*phase) {
    double t = static_cast<double>(*phase) / kBusRate;
    double v = 0;
    if (tone.freq1) v += std::sin(kTwoPi * tone.freq1 * t);
    if (tone.freq2) v += std::sin(kTwoPi * tone.freq2 * t);
    // Dividing by the number of parts keeps the sum within the amplitude: at 8000, each of two
    // sines reaches at most 4000.
    out.push_back(parts ? static_cast<int16_t>(amplitude * v / parts) : 0);
  }
}

void SoundTone(Frame& out, const Tone& tone, int amplitude, long* phase) {
  out.active = true;
  out.tone = tone;
  out.format = BusFormat();
  out.pcm.clear();
  // RenderTone appends, so the frame's old samples must be cleared first.
  RenderTone(tone, amplitude, kFrameSamples, phase, out.pcm);
  out.raw.clear();
  Encoder(out.format).Encode(out.pcm.data(), out.pcm.size(), out.raw);
}

bool ToneTemplate::Matches(const Tone& t) const {
  if (!t.Sounding()) return false;
  // A template of one frequency refuses a pair, even when the pair contains it. With freq1 440 and
  // dev1 10, single tones from 430 to 450 match.
  if (!freq2) return !t.freq2 && Near(t.freq1, freq1, dev1);
  // The pair may come in either order, each deviation staying with its own frequency.
  return (Near(t.freq1, freq1, dev1) && Near(t.freq2, freq2, dev2)) ||
         (Near(t.freq2, freq1, dev1) && Near(t.freq1, freq2, dev2));
}

}  // namespace simboard
