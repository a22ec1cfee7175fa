// G.711, OKI ADPCM and the pass-through codings.
#include "voice/codec.h"

#include <algorithm>

#include "g711.h"

namespace simboard {

// Converts coded bytes to 16-bit linear samples and back, and fits blocks of samples to another
// length. Decoder and Encoder keep ADPCM state between calls, so each object must serve a single
// stream, fed in order. Codings that cannot be converted decode to a square tone and encode to
// zero bytes at the format's byte rate.
bool Decoder::Passthrough() const {
  switch (format_.coding) {
    case Coding::Adpcm: case Coding::Mulaw: case Coding::Alaw: case Coding::Linear8: case Coding::Linear16:
      return false;
    default:
      return true;
  }
}

// Linear16 also gives 0, so 0 does not imply Passthrough.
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
    case Coding::Adpcm: {
      oki::Coder c = adpcm_;
      for (size_t i = 0; i < n; ++i) {
        // The high nibble is the earlier sample: 0x3A decodes code 3, then code 10.
        out.push_back(static_cast<int16_t>(oki::Decode(c, data[i] >> 4)));
        out.push_back(static_cast<int16_t>(oki::Decode(c, data[i] & 0x0F)));
      }
      adpcm_ = c;
      return;
    }
    case Coding::Mulaw:
      for (size_t i = 0; i < n; ++i) out.push_back(g711::GetTables().fromMulaw[data[i]]);
      return;
    case Coding::Alaw:
      for (size_t i = 0; i < n; ++i) out.push_back(g711::GetTables().fromAlaw[data[i]]);
      return;
    case Coding::Linear8:
      // Unsigned bytes centred on 128: 0x80 gives 0, 0xFF gives 32512 and 0 gives -32768.
      for (size_t i = 0; i < n; ++i) out.push_back(static_cast<int16_t>((data[i] - 128) << 8));
      return;
    case Coding::Linear16:
      // Low byte first. An odd last byte is dropped, not kept for the next call, so blocks must
      // hold whole samples.
      for (size_t i = 0; i + 1 < n; i += 2) out.push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
      return;
    default: {
      // As many samples as the bytes stand for, a 1 kHz square at -10 dB.
      long samples = static_cast<long>(n) * format_.rate / std::max(1, format_.ByteRate());
      // phase_ runs on across calls to keep the wave unbroken. At 8000 Hz the sign changes every 4
      // samples, a period of 8.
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
        // The first sample of a pair waits in pending_, also across calls: three samples give one
        // byte and a waiting nibble.
        if (highNibble_) {
          pending_ = static_cast<uint8_t>(oki::Encode(adpcm_, s) << 4);
        } else {
          out.push_back(static_cast<char>(pending_ | oki::Encode(adpcm_, s)));
        }
        highNibble_ = !highNibble_;
        break;
      case Coding::Mulaw: out.push_back(static_cast<char>(g711::GetTables().mulaw[static_cast<uint16_t>(s)])); break;
      case Coding::Alaw: out.push_back(static_cast<char>(g711::GetTables().alaw[static_cast<uint16_t>(s)])); break;
      case Coding::Linear8: out.push_back(static_cast<char>((s >> 8) + 128)); break;
      case Coding::Linear16:
        out.push_back(static_cast<char>(s & 0xFF));
        out.push_back(static_cast<char>((s >> 8) & 0xFF));
        break;
      default: {
        // A pass-through coding cannot be made from samples: its silence.
        long bytes = format_.ByteRate();
        // Adds a byte where the running total passes a whole number: at 1600 bytes/s and 8000 Hz,
        // 160 samples give 32 bytes.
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
  // Also keeps in.size() - 1 below from wrapping round.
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
    // Four samples stretched to six take inputs 0, 0, 1, 2, 2, 3.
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
