/*
 * Converts a block of sound by way of 8-bit PCM. ConvertBlock copies the input into a Block, then
 * Decode, ChangeRate and Encode rewrite its bytes and keep its value count and format in step.
 * Decode and Encode leave a format they cannot handle as it is, and the final comparison with the
 * requested format reports it as unsupported. The coder and rate states are members, so the blocks
 * of one stream go through one converter in order.
 */
#include "block_converter.h"

#include <algorithm>
#include <new>

#include "sndflcvt.h"
#include "sample_steps.h"

namespace sndcvt {

namespace {

bool SameShape(const WaveFormat& a, const WaveFormat& b) {
  return a.tag == b.tag && a.bits == b.bits && a.channels == b.channels && a.rate == b.rate;
}

bool IsPcm8Mono(const WaveFormat& f) { return f.tag == kTagPcm && f.bits == 8 && f.channels == 1; }

// Little-endian whatever the host's byte order or alignment: 0x34, 0x12 give 0x1234.
int16_t Load16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

void Store16(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

template <class Step>
void MapBytes(Block& b, Step step) {
  // The count is cut to the bytes present, so a short block is not read past its end.
  b.values = std::min<int64_t>(b.values, static_cast<int64_t>(b.bytes.size()));
  b.bytes.resize(b.values);
  for (auto& v : b.bytes) v = step(v);
}

void Decode16(Block& b, bool mix) {
  // Values count samples over both channels. Ten bytes hold 5 values; mixing makes 2 of them and
  // drops the unpaired last one.
  const int64_t values = std::min<int64_t>(b.values, static_cast<int64_t>(b.bytes.size()) / 2);
  std::vector<uint8_t> out;
  if (mix) {
    out.resize(values / 2);
    for (int64_t i = 0; i < values / 2; ++i)
      out[i] = Pcm16ToPcm8(MixStereo16(Load16(&b.bytes[4 * i]), Load16(&b.bytes[4 * i + 2])));
    b.format.channels = 1;
  } else {
    out.resize(values);
    for (int64_t i = 0; i < values; ++i) out[i] = Pcm16ToPcm8(Load16(&b.bytes[2 * i]));
  }
  b.values = static_cast<int64_t>(out.size());
  b.bytes = std::move(out);
  b.format.bits = 8;
}

void MixDown8(Block& b) {
  const int64_t pairs = std::min<int64_t>(b.values, static_cast<int64_t>(b.bytes.size())) / 2;
  // Works in place because the write position i never passes the read position 2i.
  for (int64_t i = 0; i < pairs; ++i) b.bytes[i] = MixStereo8(b.bytes[2 * i], b.bytes[2 * i + 1]);
  b.bytes.resize(pairs);
  b.values = pairs;
  b.format.channels = 1;
}

}  // namespace

void BlockConverter::Decode(Block& b, const WaveFormat& out) {
  WaveFormat& f = b.format;
  // Mixing also needs equal sample sizes on both sides. 16-bit stereo to 8-bit mono keeps its two
  // channels here and so ends as unsupported.
  const bool stereoToMonoPcm = f.channels == 2 && out.tag == kTagPcm && out.channels == 1;
  if (f.tag == kTagPcm && f.bits == 16) {
    Decode16(b, stereoToMonoPcm && out.bits == 16);
  } else if (f.tag == kTagPcm && f.bits == 8) {
    if (stereoToMonoPcm && out.bits == 8) MixDown8(b);
  } else if (f.tag == kTagOkiAdpcm && f.bits == 4 && f.channels == 1) {
    const int64_t codes = std::min<int64_t>(b.values, 2 * static_cast<int64_t>(b.bytes.size()));
    std::vector<uint8_t> samples(codes);
    AdpcmDecode(decoder_, b.bytes.data(), codes, samples.data());
    b.bytes = std::move(samples);
    b.values = codes;
    f.tag = kTagPcm;
    f.bits = 8;
  } else if (f.tag == kTagMuLaw && f.bits == 8) {
    MapBytes(b, MuLawToPcm8);
    f.tag = kTagPcm;
  } else if (f.tag == kTagALaw && f.bits == 8) {
    MapBytes(b, ALawToPcm8);
    f.tag = kTagPcm;
  }
}

bool BlockConverter::ChangeRate(Block& b, const WaveFormat& out) {
  // Stereo passes with its old rate; if that differs from the requested one, the last check in
  // ConvertBlock refuses it.
  if (b.format.channels != 1 || b.format.rate == out.rate) return true;
  // Only the 8-bit form has a rate step; anything else is not convertible.
  if (!IsPcm8Mono(b.format)) return false;
  std::vector<uint8_t> converted;
  converted.reserve(out.rate * b.values / b.format.rate + 256);
  ConvertRate(rate_, b.bytes.data(), b.values, b.format.rate, out.rate, converted);
  b.values = static_cast<int64_t>(converted.size());
  b.bytes = std::move(converted);
  b.format.rate = out.rate;
  return true;
}

void BlockConverter::Encode(Block& b, const WaveFormat& out) {
  if (!IsPcm8Mono(b.format) || out.channels != 1) return;
  WaveFormat& f = b.format;
  if (out.tag == kTagOkiAdpcm && out.bits == 4) {
    // Two codes fill a byte, so an odd last sample is dropped: 801 samples become 800 codes in 400
    // bytes.
    const int64_t count = b.values / 2 * 2;
    std::vector<uint8_t> codes(count / 2);
    AdpcmEncode(encoder_, b.bytes.data(), count, codes.data());
    b.bytes = std::move(codes);
    b.values = count;
    f.tag = kTagOkiAdpcm;
    f.bits = 4;
  } else if (out.tag == kTagMuLaw && out.bits == 8) {
    MapBytes(b, Pcm8ToMuLaw);
    f.tag = kTagMuLaw;
  } else if (out.tag == kTagALaw && out.bits == 8) {
    MapBytes(b, Pcm8ToALaw);
    f.tag = kTagALaw;
  } else if (out.tag == kTagPcm && out.bits == 16) {
    std::vector<uint8_t> wide(2 * b.values);
    for (int64_t i = 0; i < b.values; ++i) Store16(&wide[2 * i], Pcm8ToPcm16(b.bytes[i]));
    b.bytes = std::move(wide);
    f.bits = 16;
  }
}

int BlockConverter::ConvertBlock(const uint8_t* data, int64_t frames, const WaveFormat& in,
                                 const WaveFormat& out, Block& result) try {
  result.format = in;
  result.values = frames * std::max(1, in.channels);
  result.bytes.assign(data, data + BytesOf(in.bits, result.values));
  // Equal formats are passed through as bytes, before the rate check, and the count goes back to
  // frames.
  if (SameShape(in, out)) {
    result.values = frames;
    return SNDFL_OK;
  }
  if (in.rate <= 0 || out.rate <= 0) return SNDFL_UNSUPPORTED;
  Decode(result, out);
  if (!ChangeRate(result, out)) return SNDFL_UNSUPPORTED;
  Encode(result, out);
  // Catches each combination that a step above left unconverted.
  return SameShape(result.format, out) ? SNDFL_OK : SNDFL_UNSUPPORTED;
} catch (const std::bad_alloc&) {
  return SNDFL_NO_MEMORY;
}

}  // namespace sndcvt
