// The converter base and the single-step converters other than G.711 and
// ADPCM: block arithmetic, channels, sample sizes, rate and text.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "sox_support.h"
#include "velim/converters.h"

namespace {

// Opens single converters directly, without the manager, and checks their output bytes, size
// arithmetic and error texts. Run is the usual path: it puts the input at the front of a larger
// buffer, lets Convert overwrite it in place and returns the bytes produced. Errors are read back
// through the probe, which is installed once per suite and keeps the text of the last one, so a
// check on lastText has to follow the failing call directly. The rate tests go further and measure
// delay, channel separation, level and frequency of synthetic signals.
class Converters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }
  void SetUp() override { ASSERT_NE(probe, nullptr); }

  // Converts bytes in a buffer twice their size (or 'room' when given).
  static std::string Run(CConverter& c, const std::string& in, long room = 0) {
    // Doubling covers the widest growth here, 8 to 16 bits or one to two channels; the extra 8
    // keep the buffer non-empty for empty input. A caller's room must be at least the input size,
    // because the input is copied in first.
    std::string buffer(room ? room : 2 * in.size() + 8, '\0');
    std::memcpy(buffer.data(), in.data(), in.size());
    long out = 0;
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and so cannot be used in
    // a function that returns a string.
    EXPECT_TRUE(c.Convert(buffer.data(), static_cast<long>(in.size()), static_cast<long>(buffer.size()), &out));
    buffer.resize(out);
    return buffer;
  }
  static ClientProbe* probe;
};
ClientProbe* Converters::probe = nullptr;

TEST_F(Converters, OpenRefusesIncompatibleFormatsNamingThem) {
  CCvt16LinTo8Lin c;
  // The bit depths suit this converter, but it cannot change the rate, so 8000 to 11025 is
  // refused.
  EXPECT_FALSE(c.Open(CDataFormat(CODING_Linear, 8000, 16, 1), CDataFormat(CODING_Linear, 11025, 8, 1)));
  EXPECT_FALSE(c.IsOpen());
  // The bracketed numbers are coding, bits, rate and channels, while the CDataFormat constructor
  // takes the rate before the bits.
  EXPECT_NE(std::string(probe->lastText)
                .find("Incompatible converter 16LinTo8Lin, cannot convert from=[3,16,8000,1] to=[3,8,11025,1]"),
            std::string::npos)
      << probe->lastText;
  long size = 0;
  // A refused Open leaves the converter closed, and size queries then fail with an error.
  EXPECT_FALSE(c.GetInputBlockSize(&size));
  EXPECT_NE(std::string(probe->lastText).find("Internal error converter not open"), std::string::npos);
}

TEST_F(Converters, BlockArithmetic) {
  CCvt8MuTo16Lin c;
  ASSERT_TRUE(c.Open(CDataFormat(CODING_Mulaw, 8000, 8, 1), CDataFormat(CODING_Linear, 8000, 16, 1)));
  long out = 0, in = 0;
  // One mu-law byte becomes one 16-bit sample, so sizes double: 7 bytes give 14.
  ASSERT_TRUE(c.OutputBytesFor(7, &out));
  EXPECT_EQ(out, 14);
  // An output size that is no whole number of samples is rounded up: 15 bytes need 8 input bytes,
  // and the second result tells that those really give 16.
  ASSERT_TRUE(c.InputBytesFor(15, &in, &out));
  EXPECT_EQ(in, 8);
  EXPECT_EQ(out, 16);
  ASSERT_TRUE(c.OutputAmountFor(5, &out));
  EXPECT_EQ(out, 10);
  EXPECT_FALSE(c.OutputBytesFor(-1, &out));
  EXPECT_NE(std::string(probe->lastText).find("lInputBytes=-1 < 0"), std::string::npos);
  char buffer[4] = {};
  EXPECT_FALSE(c.Convert(buffer, 3, 4, &out));  // needs 6
  EXPECT_NE(std::string(probe->lastText).find("BufferBytes=4, needed 6"), std::string::npos);
  // Empty input is no error; it succeeds with a count of 0, even right after a refused call.
  ASSERT_TRUE(c.Convert(buffer, 0, 4, &out));
  EXPECT_EQ(out, 0);
}

TEST_F(Converters, LinearSampleSizes) {
  CCvt16LinTo8Lin down;
  ASSERT_TRUE(down.Open(CDataFormat(CODING_Linear, 8000, 16, 1), CDataFormat(CODING_Linear, 8000, 8, 1)));
  // 8-bit samples are unsigned around 0x80, so the high byte is kept and shifted by 0x80: 0x12 +
  // 0x80 = 0x92, and 0xFF + 0x80 wraps to 0x7F.
  EXPECT_EQ(Run(down, mediatest::ToBytes({0x1234, static_cast<int16_t>(0xFF00)})), "\x92\x7F");
  CCvt8LinTo16Lin up;
  ASSERT_TRUE(up.Open(CDataFormat(CODING_Linear, 8000, 8, 1), CDataFormat(CODING_Linear, 8000, 16, 1)));
  // The way back subtracts 0x80 and multiplies by 256: 0x80 gives 0, 0x00 gives -32768 and 0xFF
  // gives 127 * 256 = 32512. The explicit length 3 is needed because the zero byte would end a
  // plain C string.
  EXPECT_EQ(mediatest::ToSamples(Run(up, std::string("\x80\x00\xFF", 3))),
            (std::vector<int16_t>{0, -32768, 32512}));
}

TEST_F(Converters, Channels) {
  CCvt81To2 m2s8;
  ASSERT_TRUE(m2s8.Open(CDataFormat(CODING_Linear, 8000, 8, 1), CDataFormat(CODING_Linear, 8000, 8, 2)));
  EXPECT_EQ(Run(m2s8, "\x10\x90"), "\x10\x10\x90\x90");
  CCvt82To1 s2m8;
  // The 8-bit channel converters work on bytes whatever their coding, so mu-law is accepted here
  // as linear was above.
  ASSERT_TRUE(s2m8.Open(CDataFormat(CODING_Mulaw, 8000, 8, 2), CDataFormat(CODING_Mulaw, 8000, 8, 1)));
  EXPECT_EQ(Run(s2m8, "\x01\x02\x03\x04"), "\x01\x03");
  CCvt161To2 m2s16;
  ASSERT_TRUE(m2s16.Open(CDataFormat(CODING_Linear, 8000, 16, 1), CDataFormat(CODING_Linear, 8000, 16, 2)));
  EXPECT_EQ(mediatest::ToSamples(Run(m2s16, mediatest::ToBytes({1, -2}))), (std::vector<int16_t>{1, 1, -2, -2}));
  CCvt162To1 s2m16;
  ASSERT_TRUE(s2m16.Open(CDataFormat(CODING_Linear, 8000, 16, 2), CDataFormat(CODING_Linear, 8000, 16, 1)));
  EXPECT_EQ(mediatest::ToSamples(Run(s2m16, mediatest::ToBytes({1, 2, 3, 4}))), (std::vector<int16_t>{1, 3}));
  // Mono input is refused: this converter needs two channels to reduce.
  EXPECT_FALSE(s2m16.Open(CDataFormat(CODING_Linear, 8000, 16, 1), CDataFormat(CODING_Linear, 8000, 16, 1)));
}

TEST_F(Converters, TextBothWays) {
  CCvtAsciiToUc toUc;
  ASSERT_TRUE(toUc.Open(CDataFormat(CODING_ASCII, 0, 8, 1), CDataFormat(CODING_Unicode, 0, 16, 1)));
  const std::string units = Run(toUc, "A\xE9");
  // Each byte widens to one 16-bit unit, so 0xE9 becomes 0x00E9; ToSamples serves only to view the
  // units as numbers.
  EXPECT_EQ(mediatest::ToSamples(units), (std::vector<int16_t>{0x41, 0xE9}));
  CCvtUcToAscii toAscii;
  ASSERT_TRUE(toAscii.Open(CDataFormat(CODING_Unicode, 0, 16, 1), CDataFormat(CODING_ASCII, 0, 8, 1)));
  EXPECT_EQ(Run(toAscii, units), "A\xE9");
  const int before = probe->errors;
  // An unmappable unit becomes a space and the conversion goes on to 'B'. Convert still returns
  // true, so the probe's error count is the only sign of the loss.
  EXPECT_EQ(Run(toAscii, mediatest::ToBytes({0x4E2D, 0x42})), " B");  // no code-page byte for it
  EXPECT_EQ(probe->errors, before + 1);
  EXPECT_NE(std::string(probe->lastText).find("UcToAscii(0x4e2d) failed"), std::string::npos);
}

CDataFormat Lin(long rate) { return CDataFormat(CODING_Linear, rate, 16, 1); }

TEST_F(Converters, RateEqualRatesLeaveDataAlone) {
  CCvt16LinRate c;
  ASSERT_TRUE(c.Open(Lin(8000), Lin(8000)));
  const std::string in = mediatest::ToBytes({1, 2, 3});
  // Equal rates bypass the filter: no delay, no rounding and no minimum length, so even three
  // samples come back unchanged.
  EXPECT_EQ(Run(c, in), in);
}

TEST_F(Converters, RateBlocksAndDelay) {
  CCvt16LinRate c;
  ASSERT_TRUE(c.Open(Lin(8000), Lin(11025)));
  long in = 0, out = 0;
  ASSERT_TRUE(c.GetInputBlockSize(&in));
  ASSERT_TRUE(c.GetOutputBlockSize(&out));
  // The block sizes are the rates divided by their greatest common divisor, 25: 8000 / 25 = 320
  // and 11025 / 25 = 441.
  EXPECT_EQ(in, 320);
  EXPECT_EQ(out, 441);
  // An impulse at input sample 100 comes out Xoff (17) input samples late.
  std::vector<int16_t> x(320, 0);
  x[100] = 20000;
  // The 640 input bytes grow to at most 640 * 441 / 320 = 882, so 1000 bytes are enough.
  const std::vector<int16_t> y = mediatest::ToSamples(Run(c, mediatest::ToBytes(x), 1000));
  ASSERT_GT(y.size(), 150u);
  size_t peak = 0;
  for (size_t i = 0; i < y.size(); ++i)
    if (std::abs(y[i]) > std::abs(y[peak])) peak = i;
  // Dividing by the rate ratio turns the output index back into input samples: 100 + 17 = 117,
  // which is an output index near 161.
  EXPECT_NEAR(peak / (11025.0 / 8000), 117.0, 1.0);
  EXPECT_FALSE(c.Convert(x.data(), 60, 1000, &out));  // 30 samples: fewer than 2 x Xoff
}

// Stereo frames are filtered channel by channel: a silent right channel stays silent.
TEST_F(Converters, RateKeepsChannelsApart) {
  CCvt16LinRate c;
  ASSERT_TRUE(c.Open(CDataFormat(CODING_Linear, 8000, 16, 2), CDataFormat(CODING_Linear, 16000, 16, 2)));
  std::vector<int16_t> x(2 * 400, 0);
  // Only the even entries, the left channel, get the 500 Hz tone; the odd ones stay 0.
  for (size_t i = 0; i < 400; ++i) x[2 * i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 500 * i / 8000.0));
  const std::vector<int16_t> y = mediatest::ToSamples(Run(c, mediatest::ToBytes(x), 8 * 800));
  ASSERT_GT(y.size(), 1000u);
  int16_t leftPeak = 0;
  for (size_t i = 0; i + 1 < y.size(); i += 2) {
    EXPECT_EQ(y[i + 1], 0) << i;
    leftPeak = std::max<int16_t>(leftPeak, y[i]);
  }
  // Without this check an output of pure silence would pass the loop above.
  EXPECT_GT(leftPeak, 7000);
}

// Input and output rate in Hz for one run of the sine test.
struct RateCase {
  long from, to;
};

// Deriving from Converters reuses Run and the probe for the parameterized runs.
class Resample : public Converters, public ::testing::WithParamInterface<RateCase> {};

// A 1 kHz sine keeps its level and frequency across calls of varying size.
TEST_P(Resample, SineKeepsLevelAndFrequency) {
  const RateCase rc = GetParam();
  CCvt16LinRate c;
  ASSERT_TRUE(c.Open(Lin(rc.from), Lin(rc.to)));
  std::vector<int16_t> y;
  // Counts samples across the calls, so the sine runs on without a jump in phase where one call
  // ends and the next begins.
  long t = 0;
  for (int call = 0; call < 40; ++call) {
    // The sizes cycle through 200, 237, 274, 311 and 348, so 40 calls feed 10960 samples and the
    // call boundaries keep moving against the filter's blocks.
    const long n = 200 + 37 * (call % 5);
    std::vector<int16_t> x(n);
    for (long i = 0; i < n; ++i, ++t) x[i] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 1000 * t / rc.from));
    const std::vector<int16_t> part = mediatest::ToSamples(Run(c, mediatest::ToBytes(x), 8 * n + 2000));
    y.insert(y.end(), part.begin(), part.end());
  }
  const double expected = static_cast<double>(t) * rc.to / rc.from;
  // For 8000 to 11025 about 15104 samples are due; the 1% leaves space for what the filter still
  // holds back at the end.
  EXPECT_NEAR(static_cast<double>(y.size()), expected, 0.01 * expected);
  // Skip the start-up; then correlate with a 1 kHz sine at the output rate.
  double re = 0, im = 0, power = 0;
  const size_t start = y.size() / 4;
  for (size_t i = start; i < y.size(); ++i) {
    // Correlating with both cosine and sine makes the result independent of phase, so the filter's
    // delay does not matter.
    re += y[i] * std::cos(2 * M_PI * 1000 * i / rc.to);
    im += y[i] * std::sin(2 * M_PI * 1000 * i / rc.to);
    power += double(y[i]) * y[i];
  }
  const double count = static_cast<double>(y.size() - start);
  // A sine multiplied by itself averages half its amplitude, hence the factor 2. The tolerance
  // below accepts 8900 to 10100.
  const double amplitude = 2 * std::hypot(re, im) / count;
  EXPECT_NEAR(amplitude, 10000 * 0.95, 600);
  EXPECT_GT(amplitude * amplitude / 2 / (power / count), 0.98);  // nearly all power in the tone
}

// Both directions are covered, and 1 kHz lies below half of the lowest rate, 6000, so the tone
// must survive in each case.
INSTANTIATE_TEST_SUITE_P(Rates, Resample,
                         ::testing::Values(RateCase{8000, 11025}, RateCase{11025, 8000}, RateCase{8000, 16000},
                                           RateCase{22050, 8000}, RateCase{6000, 8000}));

}  // namespace
