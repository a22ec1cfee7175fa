// The converter end to end on files in a temporary folder, and its coder
// and rate steps directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../controlbase/testing/riff_bytes.h"
#include "adpcm_coder.h"
#include "rate_converter.h"
#include "sndflcvt.h"

namespace {

using rifftest::Bytes;
using rifftest::Chunk;
using rifftest::Put16;
using rifftest::Put32;
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

Bytes FormatBody(int tag, int channels, int rate, int bits, int extra = 0) {
  Bytes f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  Put16(f, channels * bits / 8);
  Put16(f, bits);
  if (extra > 0) {
    Put16(f, extra);
    f.insert(f.end(), extra, 0xEE);
  }
  return f;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  PutId(body, "WAVE");
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return Chunk("RIFF", body);
}

SndFlFormat Raw(int tag, int rate, int bits) {
  return {static_cast<int16_t>(tag), 1, static_cast<uint16_t>(bits), rate, SNDFL_RAW};
}
SndFlFormat Wave(int tag, int rate, int bits) {
  return {static_cast<int16_t>(tag), 1, static_cast<uint16_t>(bits), rate, SNDFL_WAVE_KNOWN};
}
SndFlFormat WaveToRead() { return {0, 0, 0, 0, SNDFL_WAVE_READ}; }

class SndFlCvtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sndflcvt.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  std::string Write(const std::string& name, const Bytes& b) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    return path;
  }
  Bytes Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
  int Convert(const std::string& in, SndFlFormat inFormat, SndFlFormat outFormat) {
    out_ = dir_ + "/out";
    return SndFlCvt(in.c_str(), &inFormat, out_.c_str(), &outFormat);
  }

  std::string dir_, out_;
};

TEST_F(SndFlCvtTest, OutputLengthsFollowTheRates) {
  // 3.5 s of 6000 Hz ADPCM: three whole blocks and half a block.
  const std::string adpcm = Write("in.vox", Bytes(10500, 0x17));
  ASSERT_EQ(Convert(adpcm, Raw(23, 6000, 4), Raw(23, 8000, 4)), SNDFL_OK);
  EXPECT_EQ(Read(out_).size(), 14000u);

  // Two whole seconds of 11025 Hz 8-bit give 8000 samples each; the first
  // sample passes unchanged.
  Bytes pcm(2 * 11025);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(60 + i % 7);
  ASSERT_EQ(Convert(Write("in.pcm", pcm), Raw(1, 11025, 8), Raw(1, 8000, 8)), SNDFL_OK);
  const Bytes down = Read(out_);
  ASSERT_EQ(down.size(), 16000u);
  EXPECT_EQ(down[0], 60);
}

TEST_F(SndFlCvtTest, SixteenBitsPassThroughEightBitPrecision) {
  Bytes in;
  for (int i = 0; i < 8000; ++i) Put16(in, (i * 37) % 20000 - 10000);
  ASSERT_EQ(Convert(Write("in.wav", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 16)), Chunk("data", in)})),
                    WaveToRead(), Wave(1, 11025, 16)),
            SNDFL_OK);
  const Bytes out = Read(out_);
  ASSERT_EQ(out.size(), 46u + 2 * 11025);
  for (size_t i = 46; i < out.size(); i += 2) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(SndFlCvtTest, SameFormatCopiesAndAddsTheHeader) {
  Bytes mulaw(12345);
  for (size_t i = 0; i < mulaw.size(); ++i) mulaw[i] = static_cast<uint8_t>(i * 13);
  ASSERT_EQ(Convert(Write("in.ul", mulaw), Raw(7, 8000, 8), Wave(7, 8000, 8)), SNDFL_OK);
  const Bytes out = Read(out_);
  ASSERT_EQ(out.size(), 46u + mulaw.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), Bytes({'R', 'I', 'F', 'F'}));
  EXPECT_EQ(out[4] | out[5] << 8, static_cast<int>(mulaw.size() + 38));
  EXPECT_EQ(Bytes(out.begin() + 46, out.end()), mulaw);
}

TEST_F(SndFlCvtTest, WaveInputRecordIsFilledFromTheHeader) {
  const std::string in =
      Write("in.wav", Riff({Chunk("fmt ", FormatBody(7, 1, 8000, 8)), Chunk("data", Bytes(800, 0xFF))}));
  SndFlFormat record = WaveToRead();
  SndFlFormat out = Raw(1, 8000, 16);
  const std::string outPath = dir_ + "/o";
  ASSERT_EQ(SndFlCvt(in.c_str(), &record, outPath.c_str(), &out), SNDFL_OK);
  EXPECT_EQ(record.formatTag, 7);
  EXPECT_EQ(record.sampleRate, 8000);
  EXPECT_EQ(record.bitsPerSample, 8);
  EXPECT_EQ(record.fileKind, SNDFL_WAVE_KNOWN);
  EXPECT_EQ(Read(outPath).size(), 1600u);
}

// Walks of unusual and damaged headers.
TEST_F(SndFlCvtTest, ChunkWalk) {
  const Bytes data(8000, 0x80);
  const Bytes fmt = Chunk("fmt ", FormatBody(1, 1, 8000, 8));
  const Bytes oddList = Chunk("LIST", Bytes(5, 'x'));
  struct Case {
    const char* name;
    Bytes file;
    int result;
  } cases[] = {
      {"data before fmt ", Riff({Chunk("data", data), fmt}), SNDFL_UNSUPPORTED},
      {"odd LIST", Riff({oddList, fmt, Chunk("data", data)}), SNDFL_OK},
      {"long fmt ", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 8, 22)), Chunk("data", data)}), SNDFL_OK},
      {"no data", Riff({fmt}), SNDFL_READ},
      {"data past the end", Riff({fmt, Chunk("data", data, 90000)}), SNDFL_READ},
      {"chunk past the end", Riff({fmt, Chunk("junk", {}, 0x7FFFFFF0)}), SNDFL_READ},
      {"not RIFF", Bytes(64, 'a'), SNDFL_NOT_RIFF},
      {"not WAVE", Chunk("RIFF", Bytes{'A', 'V', 'I', ' '}), SNDFL_NOT_WAVE},
      {"cut header", Bytes{'R', 'I', 'F'}, SNDFL_READ},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(Write("in.wav", c.file), WaveToRead(), Raw(1, 8000, 8)), c.result) << c.name;
  }
}

TEST_F(SndFlCvtTest, StereoMixesWithinItsBlocks) {
  Bytes frames;
  for (int i = 0; i < 8000 + 100; ++i) Put16(frames, 1000), Put16(frames, 3000);
  ASSERT_EQ(Convert(Write("in.wav", Riff({Chunk("fmt ", FormatBody(1, 2, 8000, 16)), Chunk("data", frames)})),
                    WaveToRead(), Raw(1, 8000, 16)),
            SNDFL_OK);
  const Bytes out = Read(out_);
  ASSERT_EQ(out.size(), 2u * 8100);
  // (1000 + 3000) / 2 = 2000, kept to its high byte.
  EXPECT_EQ(out[1], 2000 >> 8);
  EXPECT_EQ(out[0], 0);
}

TEST_F(SndFlCvtTest, RefusalsLeaveTheLockFree) {
  const std::string in = Write("in.ul", Bytes(100, 0xFF));
  EXPECT_EQ(Convert(in, Wave(7, 8000, 8), Raw(1, 8000, 8)), SNDFL_INPUT_KIND);
  EXPECT_EQ(Convert(in, Raw(7, 8000, 8), SndFlFormat{0, 0, 0, 0, SNDFL_WAVE_READ}), SNDFL_UNSUPPORTED);
  EXPECT_EQ(Convert(in, Raw(7, 8000, 8), SndFlFormat{7, 1, 8, 8000, SNDFL_WAVE_READ}), SNDFL_UNSUPPORTED);
  EXPECT_EQ(Convert(dir_ + "/missing", Raw(7, 8000, 8), Raw(1, 8000, 8)), SNDFL_OPEN_INPUT);
  EXPECT_EQ(Convert(in, Raw(2, 8000, 4), Raw(1, 8000, 8)), SNDFL_UNSUPPORTED);
  EXPECT_EQ(Convert(in, Raw(7, 8000, 8), Raw(1, 8000, 8)), SNDFL_OK);
}

// The converter decodes ADPCM as sox -t vox does: a two-tone signal coded
// by sox, decoded by both, gives the same samples (taken to the converter's
// 8 bits as its other steps take 16-bit samples).
TEST_F(SndFlCvtTest, AdpcmDecodesAsSoxDoes) {
  const std::string vox = dir_ + "/tones.vox", sox16 = dir_ + "/tones.s16";
  ASSERT_EQ(std::system(("sox -r 8000 -c 2 -n -D -t vox -r 8000 -c 1 " + vox +
                         " synth 2 sine 697 sine 1209 remix 1,2 gain -7").c_str()),
            0);
  ASSERT_EQ(std::system(("sox -t vox -r 8000 -c 1 " + vox + " -t raw -e signed -b 16 " + sox16).c_str()), 0);
  ASSERT_EQ(Convert(vox, Raw(23, 8000, 4), Raw(1, 8000, 8)), SNDFL_OK);
  const Bytes ours = Read(out_), theirs = Read(sox16);
  ASSERT_EQ(ours.size(), 16000u);
  ASSERT_EQ(theirs.size(), 2 * ours.size());
  int differ = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int16_t s = static_cast<int16_t>(theirs[2 * i] | theirs[2 * i + 1] << 8);
    differ += ours[i] != static_cast<uint8_t>((s >> 8) + 128);
  }
  EXPECT_EQ(differ, 0);
}

TEST(AdpcmCoder, EncodeThenDecodeFollowsTheSignal) {
  std::vector<uint8_t> samples(800), codes(400), decoded(800);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(128 + (i % 40 < 20 ? 60 : -60));
  sndcvt::AdpcmState enc, dec;
  sndcvt::AdpcmEncode(enc, samples.data(), 800, codes.data());
  sndcvt::AdpcmDecode(dec, codes.data(), 800, decoded.data());
  int close = 0;
  for (size_t i = 100; i < samples.size(); ++i) close += std::abs(samples[i] - decoded[i]) < 24;
  EXPECT_GT(close, 600);
}

TEST(RateConverter, UpsamplingRepeatsGroupsOfThree) {
  sndcvt::RateState s;
  const uint8_t in[] = {140, 200, 100, 110};
  std::vector<uint8_t> out;
  sndcvt::Upsample(s, in, 4, 6000, 8000, out);
  // 1, 1, 2 then 1 samples; the last of each input's group is the input.
  EXPECT_EQ(out, (std::vector<uint8_t>{140, 200, 150, 100, 110}));
}

}  // namespace
