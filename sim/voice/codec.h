// Sample coding for what flows over the bus: the board turns what a channel
// transmits into 8 kHz linear samples for conferences, detectors and for
// receivers that record in another coding. G.711 and 4-bit OKI ADPCM are
// decoded and encoded by the system's one coder (common/audiocodec), so a
// file sounds on the board as the device layer and sox decode it; codings
// the board only passes through (GSM, TrueSpeech, G.726, IMA) become a
// steady 1 kHz tone when converted.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "oki_coder.h"
#include "voice/format.h"

namespace simboard {

// Bytes of one format to linear samples at the same rate, keeping the
// coding's state between calls.
class Decoder {
 public:
  explicit Decoder(const AudioFormat& f) : format_(f) {}
  void Decode(const uint8_t* data, size_t n, std::vector<int16_t>& out);
  bool Passthrough() const;  // a coding the board cannot decode
  // Samples each byte decodes to, whatever bytes came before; 0 where that
  // is not fixed (two-byte samples, passed-through codings).
  size_t SamplesPerByte() const;

 private:
  AudioFormat format_;
  oki::Coder adpcm_;
  long phase_ = 0;
};

class Encoder {
 public:
  explicit Encoder(const AudioFormat& f) : format_(f) {}
  void Encode(const int16_t* samples, size_t n, std::string& out);

 private:
  AudioFormat format_;
  oki::Coder adpcm_;
  bool highNibble_ = true;
  uint8_t pending_ = 0;
};

// Nearest-sample rate change of one block.
void Resample(const std::vector<int16_t>& in, int inRate, int outRate, size_t outCount,
              std::vector<int16_t>& out);

// The byte of silence of a coding (the value a silent sample codes to).
uint8_t SilenceByte(const AudioFormat& f);

}  // namespace simboard
