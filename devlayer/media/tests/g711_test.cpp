// G.711 converters against sox: every 16-bit value through each encoder and
// every code through each decoder, bit for bit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sox_support.h"
#include "velim/converters.h"

namespace {

// A row ties sox's name for a law to the velim coding and to the converters under test. Both
// parameterised tests get a row through GetParam, so a new row runs in each of them, but it also
// needs its own suffix in the instantiation below, which tells just two codings apart.
struct Law {
  const char* name;     // sox encoding
  CODING coding;
  // Both factories return a new converter that the caller owns; the tests put it into a unique_ptr
  // at once.
  CConverter* (*encoder)();
  CConverter* (*decoder)();
};

const Law kLaws[] = {
    {"a-law", CODING_Alaw, []() -> CConverter* { return new CCvt16LinTo8A; },
     []() -> CConverter* { return new CCvt8ATo16Lin; }},
    {"mu-law", CODING_Mulaw, []() -> CConverter* { return new CCvt16LinTo8Mu; },
     []() -> CConverter* { return new CCvt8MuTo16Lin; }},
};

// Raw data has no header, so encoding, width, rate and channels must all be spelled out for sox.
const std::vector<std::string> kLinear{"-t", "raw", "-e", "signed", "-b", "16", "-r", "8000", "-c", "1"};

std::vector<std::string> LawFormat(const Law& law) {
  return {"-t", "raw", "-e", law.name, "-b", "8", "-r", "8000", "-c", "1"};
}

// Runs the converter over the whole input in one buffer large enough for its output.
std::string ConvertAll(CConverter& c, const std::string& input) {
  // Twice the input covers the decoder, which turns each code into two bytes: 256 codes need 512.
  // The encoder halves its input and leaves the rest unused. Input and output share this buffer,
  // so the conversion runs in place.
  std::string buffer(input.size() * 2, '\0');
  std::memcpy(buffer.data(), input.data(), input.size());
  long out = 0;
  // EXPECT is used because ASSERT cannot return from a function with a result. A failed conversion
  // is reported here and the caller still gets a string.
  EXPECT_TRUE(c.Convert(buffer.data(), static_cast<long>(input.size()),
                        static_cast<long>(buffer.size()), &out));
  // Cuts the buffer to the bytes the converter reported, so the size checks of the callers test
  // that count too.
  buffer.resize(out);
  return buffer;
}

class G711 : public ::testing::TestWithParam<Law> {};

TEST_P(G711, EncoderMatchesSoxOnEveryLinearValue) {
  SKIP_WITHOUT_SOX();
  const Law& law = GetParam();
  std::vector<int16_t> all(65536);
  // Index i holds sample i - 32768, so the run goes from -32768 at 0 to 32767 at 65535 without
  // overflowing int16_t.
  for (int i = 0; i < 65536; ++i) all[i] = static_cast<int16_t>(i - 32768);
  const std::string input = mediatest::ToBytes(all);
  const std::string expected = mediatest::Sox(kLinear, input, LawFormat(law));
  // One code per sample. This must hold before the loop below indexes the string.
  ASSERT_EQ(expected.size(), 65536u);

  std::unique_ptr<CConverter> enc(law.encoder());
  ASSERT_TRUE(enc->Open(CDataFormat(CODING_Linear, 8000, 16, 1), CDataFormat(law.coding, 8000, 8, 1)));
  const std::string got = ConvertAll(*enc, input);
  ASSERT_EQ(got.size(), expected.size());
  // ASSERT stops at the first difference and names its sample, rather than reporting up to 65536
  // of them.
  for (int i = 0; i < 65536; ++i)
    ASSERT_EQ(static_cast<uint8_t>(got[i]), static_cast<uint8_t>(expected[i])) << "sample " << all[i];
}

TEST_P(G711, DecoderMatchesSoxOnEveryCode) {
  SKIP_WITHOUT_SOX();
  const Law& law = GetParam();
  std::string codes(256, '\0');
  for (int c = 0; c < 256; ++c) codes[c] = static_cast<char>(c);
  const std::string expected = mediatest::Sox(LawFormat(law), codes, kLinear);
  // 256 codes of two bytes each.
  ASSERT_EQ(expected.size(), 512u);

  std::unique_ptr<CConverter> dec(law.decoder());
  ASSERT_TRUE(dec->Open(CDataFormat(law.coding, 8000, 8, 1), CDataFormat(CODING_Linear, 8000, 16, 1)));
  const std::string got = ConvertAll(*dec, codes);
  // Compared as samples, so that a failure prints values and not raw bytes.
  EXPECT_EQ(mediatest::ToSamples(got), mediatest::ToSamples(expected));
  // Buffers that are no whole number of the decoder's steps, from every start.
  for (std::size_t length : {1, 7, 9, 15, 17, 255})
    for (std::size_t start : {0, 3, 128}) {
      // There are 256 codes, so length 255 runs from 0 only: 3 + 255 = 258 is past the end.
      if (start + length > codes.size()) continue;
      const std::string part = ConvertAll(*dec, codes.substr(start, length));
      // A code's sample starts at twice its index: 7 codes from 3 must equal bytes 6 to 19 of the
      // full result. The same open decoder serves every piece, so nothing may carry over between
      // calls.
      EXPECT_EQ(part, expected.substr(2 * start, 2 * length)) << length << " codes from " << start;
    }
}

// The suffix is given by hand because gtest allows only letters, digits and underscores in test
// names, and "a-law" has a hyphen.
INSTANTIATE_TEST_SUITE_P(Laws, G711, ::testing::ValuesIn(kLaws),
                         [](const auto& info) { return info.param.coding == CODING_Alaw ? "Alaw" : "Mulaw"; });

// Points of the standard that need no reference program.
TEST(G711Points, SilenceAndExtremes) {
  struct Case {
    int16_t sample;
    uint8_t mulaw, alaw;
  };
  // -1 shares the code of 0, while -6 already gets one with the top bit clear. The two extremes
  // differ in that top bit alone: 0x80 and 0x00 in mu-law, 0xAA and 0x2A in A-law.
  const Case cases[] = {{0, 0xFF, 0xD5}, {-1, 0xFF, 0xD5}, {-6, 0x7E, 0x55}, {32767, 0x80, 0xAA}, {-32768, 0x00, 0x2A}};
  CCvt16LinTo8Mu mu;
  CCvt16LinTo8A a;
  ASSERT_TRUE(mu.Open(CDataFormat(CODING_Linear, 8000, 16, 1), CDataFormat(CODING_Mulaw, 8000, 8, 1)));
  ASSERT_TRUE(a.Open(CDataFormat(CODING_Linear, 8000, 16, 1), CDataFormat(CODING_Alaw, 8000, 8, 1)));
  for (const Case& c : cases) {
    const std::string in = mediatest::ToBytes({c.sample});
    EXPECT_EQ(static_cast<uint8_t>(ConvertAll(mu, in)[0]), c.mulaw) << c.sample;
    EXPECT_EQ(static_cast<uint8_t>(ConvertAll(a, in)[0]), c.alaw) << c.sample;
  }
}

}  // namespace
