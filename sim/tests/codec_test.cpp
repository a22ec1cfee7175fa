// The board's coding and rate change. A file decodes on the board as the
// system's one coder (and sox) decode it, however the play feeds it in; a
// rate change takes each output sample from the input sample at the same
// point in time, nearest before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "g711.h"
#include "oki_coder.h"
#include "voice/codec.h"

namespace {

using simboard::AudioFormat;
using simboard::Coding;

const AudioFormat kAdpcm{Coding::Adpcm, 8000, 4}, kMulaw{Coding::Mulaw, 8000, 8}, kAlaw{Coding::Alaw, 8000, 8};

// Every byte value, then noise.
std::string AnyBytes() {
  std::string s;
  for (int i = 0; i < 4 * 256; ++i) s += static_cast<char>(i % 256);
  std::mt19937 rng(3);
  for (int i = 0; i < 6000; ++i) s += static_cast<char>(rng());
  return s;
}

// The board's decoder fed in pieces of the given sizes, in turn.
std::vector<int16_t> BoardDecode(const AudioFormat& f, const std::string& bytes, std::vector<size_t> pieces) {
  simboard::Decoder d(f);
  std::vector<int16_t> out;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t at = 0, i = 0; at < bytes.size(); ++i) {
    const size_t n = std::min(pieces[i % pieces.size()], bytes.size() - at);
    d.Decode(p + at, n, out);
    at += n;
  }
  return out;
}

std::vector<int16_t> SharedDecode(const AudioFormat& f, const std::string& bytes) {
  std::vector<int16_t> out;
  oki::Coder c;
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (f.coding == Coding::Adpcm) {
      out.push_back(static_cast<int16_t>(oki::Decode(c, b >> 4)));
      out.push_back(static_cast<int16_t>(oki::Decode(c, b & 15)));
    } else {
      out.push_back(f.coding == Coding::Mulaw ? g711::LinearOfMuLaw(b) : g711::LinearOfALaw(b));
    }
  }
  return out;
}

TEST(BoardCoding, DecodesAsTheSharedCoderInAnyPieces) {
  const std::string bytes = AnyBytes();
  for (const AudioFormat& f : {kAdpcm, kMulaw, kAlaw}) {
    const std::vector<int16_t> expected = SharedDecode(f, bytes);
    for (const std::vector<size_t>& pieces : {std::vector<size_t>{bytes.size()}, {1}, {7, 160, 3}})
      EXPECT_EQ(BoardDecode(f, bytes, pieces), expected) << f.Name() << ", pieces of " << pieces[0];
  }
}

// What sox -t vox and sox's G.711 give for a few bytes, so that the board
// and the shared coder cannot drift apart from it together.
TEST(BoardCoding, DecodesAsSox) {
  struct Case {
    AudioFormat format;
    std::string bytes;
    std::vector<int16_t> sox;
  } cases[] = {
      {kAdpcm, std::string("\x77\x77\x77\x70\x08\x80\x9F\xFF\x12\x34\x56\x7A\xBC\xDE\xF0\x0F", 16),
       {480,    1488,   3664,   8368,  18464, 32767,  32767,  32767,  32767,  30207,  27887,
        29999,  24223,  -2049,  -32768, -32768, -23456, -9360, 8576,   29552,  32767,  32767,
        32767,  17247,  -2497,  -25569, -32768, -32768, -32768, -29664, -26848, -32768}},
      {kMulaw, std::string("\x00\x7F\x80\xFF\x55\xD5\x2A\xAA", 8), {-32124, 0, 32124, 0, -716, 716, -5372, 5372}},
      {kAlaw, std::string("\x00\x7F\x80\xFF\x55\xD5\x2A\xAA", 8), {-5504, -848, 5504, 848, -8, 8, -32256, 32256}},
  };
  for (const Case& c : cases) EXPECT_EQ(BoardDecode(c.format, c.bytes, {c.bytes.size()}), c.sox) << c.format.Name();
}

// A recording codes what the board hears as the shared coder does, so that
// it decodes back to the same samples wherever it is played.
TEST(BoardCoding, EncodesAsTheSharedCoderInAnyPieces) {
  std::vector<int16_t> samples(8001);
  std::mt19937 rng(5);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(9000 * std::sin(i * 0.37) + static_cast<int>(rng() % 2001) - 1000);
  for (const AudioFormat& f : {kAdpcm, kMulaw, kAlaw}) {
    std::string expected;
    oki::Coder c;
    for (size_t i = 0; i < samples.size(); ++i) {
      if (f.coding != Coding::Adpcm) {
        expected += static_cast<char>(f.coding == Coding::Mulaw ? g711::MuLawOf(samples[i]) : g711::ALawOf(samples[i]));
      } else if (i % 2 == 0) {
        expected += static_cast<char>(oki::Encode(c, samples[i]) << 4);
      } else {
        expected.back() = static_cast<char>(expected.back() | oki::Encode(c, samples[i]));
      }
    }
    if (f.coding == Coding::Adpcm) expected.pop_back();  // the odd last sample waits for its pair
    simboard::Encoder e(f);
    std::string got;
    for (size_t at = 0, n = 1; at < samples.size(); at += n, n = n % 97 + 13)
      e.Encode(samples.data() + at, std::min(n, samples.size() - at), got);
    EXPECT_EQ(got, expected) << f.Name();
  }
}

TEST(Resample, EachSampleIsTheInputSampleAtTheSameTime) {
  struct Case {
    size_t in, out;
  } cases[] = {{60, 80}, {160, 80}, {110, 80}, {441, 80}, {1, 80}, {79, 80}, {81, 80}, {80, 80}};
  for (const Case& c : cases) {
    std::vector<int16_t> in(c.in), out;
    for (size_t i = 0; i < c.in; ++i) in[i] = static_cast<int16_t>(i * 7 + 1);
    simboard::Resample(in, 0, 0, c.out, out);
    ASSERT_EQ(out.size(), c.out) << c.in << " to " << c.out;
    for (size_t j = 0; j < c.out; ++j) {
      // Output sample j lies at time j / out; the input sample i covers [i / in, (i + 1) / in).
      const size_t i = j * c.in / c.out;
      EXPECT_EQ(out[j], in[i]) << c.in << " to " << c.out << ", sample " << j;
    }
  }
}

TEST(Resample, NothingInIsSilenceOut) {
  std::vector<int16_t> out{5};
  simboard::Resample({}, 8000, 8000, 80, out);
  EXPECT_EQ(out, std::vector<int16_t>(80, 0));
}

}  // namespace
