// G.711, OKI ADPCM and the pass-through codings.
#include "voice/codec.h"

#include <algorithm>
#include <cstdlib>

namespace simboard {
namespace {

constexpr int kMulawBias = 0x84;
constexpr int kMulawClip = 8159;
constexpr int kMulawEnds[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
constexpr int kAlawEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

constexpr int16_t kOkiSteps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,
                                   55,  60,  66,  73,  80,  88,  97,  107, 118, 130, 143, 157,  173,
                                   190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544,  598,
                                   658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
constexpr int kOkiIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int Segment(int value, const int (&ends)[8]) {
  int seg = 0;
  while (seg < 8 && value > ends[seg]) ++seg;
  return seg;
}

}  // namespace

int16_t MulawToLinear(uint8_t code) {
  code = ~code;
  int t = ((code & 0x0F) << 3) + kMulawBias;
  t <<= (code & 0x70) >> 4;
  return static_cast<int16_t>(code & 0x80 ? kMulawBias - t : t - kMulawBias);
}

uint8_t LinearToMulaw(int16_t sample) {
  int v = sample >> 2;
  int mask = 0xFF;
  if (v < 0) v = -v, mask = 0x7F;
  v = std::min(v, kMulawClip) + (kMulawBias >> 2);
  int seg = Segment(v, kMulawEnds);
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  return static_cast<uint8_t>(((seg << 4) | ((v >> (seg + 1)) & 0x0F)) ^ mask);
}

int16_t AlawToLinear(uint8_t code) {
  code ^= 0x55;
  int t = (code & 0x0F) << 4;
  int seg = (code & 0x70) >> 4;
  if (seg == 0) t += 8;
  else if (seg == 1) t += 0x108;
  else t = (t + 0x108) << (seg - 1);
  return static_cast<int16_t>(code & 0x80 ? t : -t);
}

uint8_t LinearToAlaw(int16_t sample) {
  int v = sample >> 3;
  int mask = 0xD5;
  if (v < 0) v = -v - 1, mask = 0x55;
  int seg = Segment(v, kAlawEnds);
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  int a = seg << 4 | (seg < 2 ? (v >> 1) & 0x0F : (v >> seg) & 0x0F);
  return static_cast<uint8_t>(a ^ mask);
}

int16_t OkiAdpcm::Decode(uint8_t nibble) {
  int step = kOkiSteps[index_];
  int diff = step >> 3;
  if (nibble & 1) diff += step >> 2;
  if (nibble & 2) diff += step >> 1;
  if (nibble & 4) diff += step;
  predictor_ += nibble & 8 ? -diff : diff;
  predictor_ = std::clamp(predictor_, -2048, 2047);
  index_ = std::clamp(index_ + kOkiIndexShift[nibble & 7], 0, 48);
  return static_cast<int16_t>(predictor_ * 16);
}

uint8_t OkiAdpcm::Encode(int16_t sample) {
  int diff = sample / 16 - predictor_;
  uint8_t nibble = 0;
  if (diff < 0) nibble = 8, diff = -diff;
  int step = kOkiSteps[index_];
  if (diff >= step) nibble |= 4, diff -= step;
  if (diff >= step >> 1) nibble |= 2, diff -= step >> 1;
  if (diff >= step >> 2) nibble |= 1;
  Decode(nibble);  // keeps the encoder's predictor where the decoder's will be
  return nibble;
}

bool Decoder::Passthrough() const {
  switch (format_.coding) {
    case Coding::Adpcm: case Coding::Mulaw: case Coding::Alaw: case Coding::Linear8: case Coding::Linear16:
      return false;
    default:
      return true;
  }
}

size_t Decoder::SamplesPerByte() const {
  switch (format_.coding) {
    case Coding::Adpcm: return 2;
    case Coding::Mulaw: case Coding::Alaw: case Coding::Linear8: return 1;
    default: return 0;
  }
}

void Decoder::Decode(const uint8_t* data, size_t n, std::vector<int16_t>& out) {
  out.reserve(out.size() + 2 * n);
  switch (format_.coding) {
    case Coding::Adpcm:
      for (size_t i = 0; i < n; ++i) {
        out.push_back(adpcm_.Decode(data[i] >> 4));
        out.push_back(adpcm_.Decode(data[i] & 0x0F));
      }
      return;
    case Coding::Mulaw:
      for (size_t i = 0; i < n; ++i) out.push_back(MulawToLinear(data[i]));
      return;
    case Coding::Alaw:
      for (size_t i = 0; i < n; ++i) out.push_back(AlawToLinear(data[i]));
      return;
    case Coding::Linear8:
      for (size_t i = 0; i < n; ++i) out.push_back(static_cast<int16_t>((data[i] - 128) << 8));
      return;
    case Coding::Linear16:
      for (size_t i = 0; i + 1 < n; i += 2) out.push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
      return;
    default: {
      // As many samples as the bytes stand for, a 1 kHz square at -10 dB.
      long samples = static_cast<long>(n) * format_.rate / std::max(1, format_.ByteRate());
      for (long i = 0; i < samples; ++i, ++phase_)
        out.push_back((phase_ * 2000 / format_.rate) % 2 ? 10000 : -10000);
      return;
    }
  }
}

void Encoder::Encode(const int16_t* samples, size_t n, std::string& out) {
  for (size_t i = 0; i < n; ++i) {
    int16_t s = samples[i];
    switch (format_.coding) {
      case Coding::Adpcm:
        if (highNibble_) {
          pending_ = static_cast<uint8_t>(adpcm_.Encode(s) << 4);
        } else {
          out.push_back(static_cast<char>(pending_ | adpcm_.Encode(s)));
        }
        highNibble_ = !highNibble_;
        break;
      case Coding::Mulaw: out.push_back(static_cast<char>(LinearToMulaw(s))); break;
      case Coding::Alaw: out.push_back(static_cast<char>(LinearToAlaw(s))); break;
      case Coding::Linear8: out.push_back(static_cast<char>((s >> 8) + 128)); break;
      case Coding::Linear16:
        out.push_back(static_cast<char>(s & 0xFF));
        out.push_back(static_cast<char>((s >> 8) & 0xFF));
        break;
      default: {
        // A pass-through coding cannot be made from samples: its silence.
        long bytes = format_.ByteRate();
        if (static_cast<long>(i) * bytes / format_.rate != static_cast<long>(i + 1) * bytes / format_.rate)
          out.push_back(0);
        break;
      }
    }
  }
}

void Resample(const std::vector<int16_t>& in, int inRate, int outRate, size_t outCount,
              std::vector<int16_t>& out) {
  out.clear();
  if (in.empty()) {
    out.assign(outCount, 0);
    return;
  }
  (void)inRate, (void)outRate;
  if (in.size() == outCount) return out.assign(in.begin(), in.end());
  out.resize(outCount);
  // Sample j takes in[j * in.size() / outCount], stepped without a division
  // per sample: j * in.size() == at * outCount + rest throughout.
  const size_t last = in.size() - 1;
  size_t at = 0, rest = 0;
  for (size_t j = 0; j < outCount; ++j) {
    out[j] = in[std::min(last, at)];
    for (rest += in.size(); rest >= outCount; rest -= outCount) ++at;
  }
}

uint8_t SilenceByte(const AudioFormat& f) {
  switch (f.coding) {
    case Coding::Mulaw: return 0xFF;
    case Coding::Alaw: return 0xD5;
    case Coding::Linear8: return 0x80;
    default: return 0x00;
  }
}

}  // namespace simboard
