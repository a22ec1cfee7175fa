// Tones: setters and their checks, the DTMF keypad, profile definitions and
// the rendered samples of a tone stream.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "media_env.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/regid.h"
#include "velim/tone.h"
#include "velim/tonemgr.h"
#include "velim/tonestream.h"

namespace {

// Gives an opened tone back to CToneMgr at the end of the scope, also when an ASSERT leaves the
// test early. Use a fresh one for each open: storing a second tone in t would lose the first.
struct ToneRef {
  CTone* t = nullptr;
  ~ToneRef() {
    if (t) CToneMgr::Close(*t);
  }
};

class Tone : public MediaEnv {
 protected:
  // One profile tone definition at list position i.
  struct Def {
    const char* name;
    // Raw profile values. A 0 can stand for "use the default", as the checks in ProfileDefinitions
    // show for amplitudes and variations.
    int type, freq1, freq2, amp1, amp2, on, off, onVar, offVar, reps;
    const char* toneChar;
    // Has a default so that a definition with times in tenths can leave it out.
    bool hundredths = false;
  };
  // Writes one definition below the Tones key and then updates the count at the root.
  void AddTone(int i, const Def& d) {
    CProfile p;
    ASSERT_TRUE(p.Cd(REGID_Tones, ProfileNumber(i)));
    ASSERT_TRUE(p.SetStr(REGID_ToneName, d.name));
    ASSERT_TRUE(p.SetInt(REGID_ToneType, d.type));
    ASSERT_TRUE(p.SetInt(REGID_ToneFreq1, d.freq1));
    ASSERT_TRUE(p.SetInt(REGID_ToneFreq2, d.freq2));
    ASSERT_TRUE(p.SetInt(REGID_ToneAmp1, d.amp1));
    ASSERT_TRUE(p.SetInt(REGID_ToneAmp2, d.amp2));
    ASSERT_TRUE(p.SetInt(REGID_ToneOnTime, d.on));
    ASSERT_TRUE(p.SetInt(REGID_ToneOffTime, d.off));
    ASSERT_TRUE(p.SetInt(REGID_ToneOnTimeVar, d.onVar));
    ASSERT_TRUE(p.SetInt(REGID_ToneOffTimeVar, d.offVar));
    ASSERT_TRUE(p.SetInt(REGID_ToneFreq1Var, 0));
    ASSERT_TRUE(p.SetInt(REGID_ToneFreq2Var, 30));
    ASSERT_TRUE(p.SetInt(REGID_ToneRepetitions, d.reps));
    ASSERT_TRUE(p.SetStr(REGID_ToneChar, d.toneChar));
    ASSERT_TRUE(p.SetBool(REGID_ToneIsBuffered, true));
    ASSERT_TRUE(p.SetBool(REGID_ToneTimesAreHundredths, d.hundredths));
    // The count belongs to the root, so the position has to move back out of the tone's own key
    // first.
    ASSERT_TRUE(p.CdRoot());
    int count = 0;
    p.GetInt(REGID_ToneCount, &count);
    // Taking the larger value lets definitions be added in any order: rewriting tone 0 when six
    // exist leaves the count at 6.
    ASSERT_TRUE(p.SetInt(REGID_ToneCount, std::max(count, i + 1)));
  }
};

// Relative power of frequency f in 16-bit samples (Goertzel).
double Power(const std::vector<int16_t>& x, double f, double rate) {
  // The filter needs just this one coefficient per frequency, so testing a few frequencies is
  // cheaper than a full transform.
  const double k = 2 * std::cos(6.283185307179586 * f / rate);
  double s1 = 0, s2 = 0;
  for (int16_t v : x) {
    const double s = v + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // Squared magnitude at f, divided by the squared sample count so that the result does not depend
  // on the length. A sine of amplitude A gives about (A/2)^2; for 3277 that is near 2.68 million.
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / (double(x.size()) * x.size());
}

std::vector<int16_t> Samples(const Bytes& b) {
  std::vector<int16_t> s(b.size() / 2);
  // Joins two bytes, low byte first: 0x34, 0x12 becomes 0x1234. An odd last byte is ignored
  // because the size was halved.
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(b[2 * i] | (b[2 * i + 1] << 8));
  return s;
}

TEST_F(Tone, DtmfKeysGiveQ23Pairs) {
  // Covers each of the four rows and four columns of the keypad at least once. The letter keys are
  // given in lower case.
  const struct { char key; int low, high; } cases[] = {
      {'0', 941, 1336}, {'*', 941, 1209}, {'#', 941, 1477}, {'d', 941, 1633},
      {'1', 697, 1209}, {'5', 770, 1336}, {'9', 852, 1477}, {'a', 697, 1633}};
  for (const auto& c : cases) {
    ToneRef t;
    ASSERT_TRUE(CToneMgr::OpenDTMF(c.key, &t.t)) << c.key;
    EXPECT_EQ(t.t->GetFreq1(), c.low) << c.key;
    EXPECT_EQ(t.t->GetFreq2(), c.high) << c.key;
    EXPECT_EQ(t.t->GetToneType(), TONETYPE_DualCadence);
    EXPECT_EQ(t.t->GetAmp1(), -20);
    // Stored in hundredths of a second: 0.2 s on and 0.1 s off.
    EXPECT_EQ(t.t->GetOnTime(), 20);
    EXPECT_EQ(t.t->GetOffTime(), 10);
    EXPECT_EQ(t.t->GetRepetitions(), 1);
  }
  // A non-null start value, not to be dereferenced, shows that a failed open clears the caller's
  // pointer. The upper-case 'A' is refused although 'a' is a key.
  CTone* t = reinterpret_cast<CTone*>(1);
  EXPECT_FALSE(CToneMgr::OpenDTMF('A', &t));
  EXPECT_EQ(t, nullptr);
  ExpectError("tonemgr", 2, "0x41 'A' is not a DTMF digit");
}

// Times are kept in hundredths. The last argument says which unit the caller used: an on time of 5
// becomes 50 when given in tenths and stays 5 when given in hundredths.
TEST_F(Tone, TimesInTenthsOrHundredths) {
  ToneRef tenths, hundredths;
  ASSERT_TRUE(CToneMgr::OpenSingleCadence(440, -10, 5, 3, 2, &tenths.t, false));
  ASSERT_TRUE(CToneMgr::OpenSingleCadence(440, -10, 5, 3, 2, &hundredths.t, true));
  EXPECT_EQ(tenths.t->GetOnTime(), 50);
  EXPECT_EQ(tenths.t->GetOffTime(), 30);
  EXPECT_EQ(hundredths.t->GetOnTime(), 5);
  EXPECT_EQ(hundredths.t->GetOffTime(), 3);
  EXPECT_EQ(tenths.t->GetOnTimeVariation(), 20);
  EXPECT_EQ(tenths.t->GetFreq2(), 0);
  // A single tone has no second frequency, and its second amplitude is set to the lowest allowed
  // value.
  EXPECT_EQ(tenths.t->GetAmp2(), -40);
  EXPECT_EQ(tenths.t->GetFreq2Variation(), 0);
  ToneRef det;
  ASSERT_TRUE(CToneMgr::OpenDetectableDualContinuous(350, 10, 440, 12, 7, &det.t, false));
  // The detection time of 7 tenths is stored as an on time of 70, with no off time and no
  // variation.
  EXPECT_EQ(det.t->GetOnTime(), 70);
  EXPECT_EQ(det.t->GetOffTime(), 0);
  EXPECT_EQ(det.t->GetOnTimeVariation(), 0);
  EXPECT_EQ(det.t->GetFreq2Variation(), 12);
  EXPECT_EQ(det.t->GetAmp1(), -20);
}

TEST_F(Tone, AmplitudeOutOfRangeLeavesNoTone) {
  // Each case is one step outside the range of -40 to 0, in one amplitude at a time. The error
  // code tells which limit was broken: 1 and 2 for the first amplitude, 3 and 4 for the second.
  const struct { int amp1, amp2, code; const char* text; } cases[] = {
      {1, -20, 1, "Tone Amplitude 1 exceeds max of 0"},
      {-41, -20, 2, "Tone Amplitude -41 lower than min of -40"},
      {-20, 1, 3, "Tone Amplitude 1 exceeds max of 0"},
      {-20, -41, 4, "Tone Amplitude -41 lower than min of -40"}};
  for (const auto& c : cases) {
    CTone* t = nullptr;
    EXPECT_FALSE(CToneMgr::OpenDualContinuous(400, c.amp1, 500, c.amp2, 10, &t, true));
    EXPECT_EQ(t, nullptr);
    ExpectError("tone", c.code, c.text);
  }
  CTone direct;
  // The check comes before anything is stored, so a refused call leaves the defaults: frequency 0
  // and amplitude -20.
  EXPECT_FALSE(direct.SetSingleContinuous(300, 5, 3, 100));
  EXPECT_EQ(direct.GetFreq1(), 0);
  EXPECT_EQ(direct.GetAmp1(), -20);
}

TEST_F(Tone, ToneCharRules) {
  for (char c : {'!', 'x', 'Z', '~'}) EXPECT_TRUE(CTone::IsValidToneChar(c)) << c;
  // Refused are the space, keypad characters, which would clash with DTMF digits, and codes beyond
  // '~'.
  for (char c : {' ', '5', '#', '*', 'A', 'd', '\x7f', '\x80'}) EXPECT_FALSE(CTone::IsValidToneChar(c)) << c;
  CTone t, copy;
  ASSERT_TRUE(t.SetSingleContinuous(440, 50, -10, 100));
  ASSERT_TRUE(t.SetToneChar('x', true));
  // A refused character must leave the earlier 'x' and its buffered flag in place, which is
  // checked at the end.
  EXPECT_FALSE(t.SetToneChar('5', false));
  ExpectError("tone", 5, "Invalid ToneChar \"5\"");
  // Copying takes over the sound but not the assigned character, so two tones do not answer to the
  // same one.
  copy.Copy(t);
  bool has = true;
  char c = 0;
  copy.GetToneChar(&has, &c);
  EXPECT_FALSE(has);
  EXPECT_EQ(copy.GetFreq1(), 440);
  t.GetToneChar(&has, &c);
  EXPECT_TRUE(has);
  EXPECT_EQ(c, 'x');
  EXPECT_TRUE(t.IsBuffered());
}

TEST_F(Tone, ProfileDefinitions) {
  // The rows cover defaults, both time units and, from index 3 on, three broken definitions.
  // AddTone stores those as well; they fail when they are opened.
  AddTone(0, {"Dial", 1, 350, 0, 0, 0, 400, 0, 0, 0, 0, ""});
  AddTone(1, {"Busy", 4, 480, 620, -15, 0, 5, 5, 0, 3, 4, "x"});
  AddTone(2, {"Ring", 2, 440, 0, -12, 0, 200, 400, 10, 20, 2, "", true});
  AddTone(3, {"Bad", 2, 440, 0, -12, 0, 200, 400, 10, 20, 2, "5"});
  AddTone(4, {"NoFreq2", 3, 440, 0, -12, 0, 0, 0, 0, 0, 0, ""});
  AddTone(5, {"BadType", 7, 440, 0, -12, 0, 0, 0, 0, 0, 0, ""});

  ToneRef dial, first, busy, byChar, ring;
  // Names are matched without regard to case.
  ASSERT_TRUE(CToneMgr::Open("dIAL", &dial.t));
  // A continuous tone is endless, so the 400 in its definition is not used.
  EXPECT_EQ(dial.t->GetOnTime(), -1);
  EXPECT_EQ(dial.t->GetAmp1(), -20);        // 0 in the profile means the default
  // A variation of 0 in the profile selects the default of 50.
  EXPECT_EQ(dial.t->GetFreq1Variation(), 50);
  ASSERT_TRUE(CToneMgr::Open("", &first.t));
  EXPECT_EQ(first.t->GetFreq1(), 350);

  ASSERT_TRUE(CToneMgr::Open("Busy", &busy.t));
  EXPECT_EQ(busy.t->GetToneType(), TONETYPE_DualCadence);
  EXPECT_EQ(busy.t->GetAmp1(), -15);
  EXPECT_EQ(busy.t->GetAmp2(), -20);
  EXPECT_EQ(busy.t->GetFreq2Variation(), 30);
  EXPECT_EQ(busy.t->GetOnTime(), 50);
  EXPECT_EQ(busy.t->GetOnTimeVariation(), 200);  // default 20, times ten
  EXPECT_EQ(busy.t->GetOffTimeVariation(), 30);
  EXPECT_EQ(busy.t->GetRepetitions(), 4);
  ASSERT_TRUE(CToneMgr::Open('x', &byChar.t));
  EXPECT_EQ(byChar.t->GetFreq2(), 620);
  bool has = false;
  char c = 0;
  byChar.t->GetToneChar(&has, &c);
  EXPECT_TRUE(has && c == 'x' && byChar.t->IsBuffered());

  ASSERT_TRUE(CToneMgr::Open("Ring", &ring.t));
  // This definition is in hundredths, so 200 is taken as it stands, whereas the 5 of "Busy" became
  // 50.
  EXPECT_EQ(ring.t->GetOnTime(), 200);
  EXPECT_EQ(ring.t->GetOffTimeVariation(), 20);

  // Old content shows that the name is overwritten. A character without a tone is no error here
  // and gives an empty name, unlike opening a tone by such a character at the end of this test.
  char name[128] = "junk";
  EXPECT_TRUE(CToneMgr::GetToneNameFromToneChar('q', name));
  EXPECT_STREQ(name, "");

  // The source shows who objected: the tone itself for the bad character, the manager for the
  // rest. Type 3 needs a second frequency, so its 0 counts as missing.
  const struct { const char* name; const char* source; int code; const char* text; } failures[] = {
      {"Bad", "tone", 5, "Invalid ToneChar \"5\""},
      {"NoFreq2", "tonemgr", 7, "ToneFreq2 is not found. ToneIndex=4"},
      {"BadType", "tonemgr", 4, "Index=5 ToneType 7 is not valid."},
      {"Missing", "tonemgr", 8, "Tone 'Missing' was not found in the Velim Profile"}};
  for (const auto& f : failures) {
    CTone* t = reinterpret_cast<CTone*>(1);
    EXPECT_FALSE(CToneMgr::Open(f.name, &t)) << f.name;
    EXPECT_EQ(t, nullptr);
    ExpectError(f.source, f.code, f.text);
  }
  CTone* t = nullptr;
  EXPECT_FALSE(CToneMgr::Open('q', &t));
  ExpectError("tonemgr", 9, "No tone found in the Velim Profile assigned to ToneChar 'q' (0x71)");
}

// Renders key '0' and checks the length, the silent part and the two frequencies, first with Power
// and then with sox if it is installed.
TEST_F(Tone, StreamRendersDtmfZero) {
  ToneRef t;
  ASSERT_TRUE(CToneMgr::OpenDTMF('0', &t.t));
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenTone(&s.s, *t.t));
  long length = 0;
  ASSERT_TRUE(s->GetLength(&length, UNITS_Bytes));
  EXPECT_EQ(length, 2 * (1600 + 800));  // 0.2 s on, 0.1 s off at 8 kHz 16-bit
  bool ok = false;
  const Bytes bytes = ReadAll(*s, 333, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(long(bytes.size()), length);
  EXPECT_TRUE(s->IsEndOfStream());
  const auto all = Samples(bytes);
  // At 8000 samples a second the 0.2 s of sound are the first 1600 samples; the remaining 800 must
  // be exactly zero.
  const std::vector<int16_t> on(all.begin(), all.begin() + 1600), off(all.begin() + 1600, all.end());
  for (int16_t v : off) ASSERT_EQ(v, 0);
  const double p941 = Power(on, 941, 8000), p1336 = Power(on, 1336, 8000);
  // -20 dB of full scale is an amplitude near 3277: power (A/2)^2.
  EXPECT_NEAR(std::sqrt(p941) * 2, 3277, 150);
  // The square root times 2 turns the power back into an amplitude. The tolerance allows for
  // frequencies that do not fit a whole number of periods into 1600 samples.
  EXPECT_NEAR(std::sqrt(p1336) * 2, 3277, 150);
  // The other keypad frequencies must be at least 20 dB weaker, a factor of 100 in power, or the
  // key could be taken for another.
  for (double f : {697.0, 770.0, 852.0, 1209.0, 1477.0, 1633.0}) EXPECT_LT(Power(on, f, 8000), p941 / 100) << f;

  // An independent check: sox finds the two frequencies in a wave file of the tone.
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox not installed";
  const std::string raw = Path("dtmf0.raw");
  // Just the sounding part: 1600 samples of 2 bytes.
  Bytes onBytes(bytes.begin(), bytes.begin() + 3200);
  WriteBytes(raw, onBytes);
  // Raw data has no header, so the format is spelled out. sox prints its statistics on the error
  // stream, which has to be redirected for popen to read it.
  const std::string cmd = "sox -t raw -r 8000 -e signed -b 16 -c 1 " + raw +
                          " -n stat -freq 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  // Lines "frequency power"; find the two strongest bins.
  std::vector<std::pair<double, double>> bins;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    double f = 0, pw = 0;
    // Other statistics lines do not start with two numbers and are skipped, as is the bin at 0 Hz.
    // Power is stored first so that the pairs sort by it.
    if (std::sscanf(line, "%lf %lf", &f, &pw) == 2 && f > 0) bins.push_back({pw, f});
  }
  pclose(p);
  ASSERT_GT(bins.size(), 10u);
  // Sorting through reverse iterators puts the strongest bin first.
  std::sort(bins.rbegin(), bins.rend());
  auto near = [](double f, double want) { return std::fabs(f - want) < 20; };
  bool low = false, high = false;
  // One peak can fill several neighbouring bins, so the four strongest are searched for the two
  // frequencies.
  for (size_t i = 0; i < 4 && i < bins.size(); ++i) {
    low = low || near(bins[i].second, 941);
    high = high || near(bins[i].second, 1336);
  }
  EXPECT_TRUE(low && high);
}

TEST_F(Tone, StreamFormatsAndClone) {
  ToneRef t;
  // A time of -1 makes the tone endless, so it has no length and a read does not report the end.
  ASSERT_TRUE(CToneMgr::OpenSingleContinuous(1000, -6, -1, &t.t, true));
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenTone(&s.s, *t.t));
  long len = 0;
  EXPECT_FALSE(s->GetLength(&len, UNITS_Bytes));  // endless
  ASSERT_TRUE(s->SetFormat(CDataFormat(CODING_Mulaw, 8000, 8, 1)));
  unsigned char buf[800];
  long got = 0;
  bool end = true;
  ASSERT_TRUE(s->Read(buf, 800, 800, &got, &end));
  // Mu-law uses one byte per sample, so 800 bytes are a tenth of a second.
  EXPECT_EQ(got, 800);
  EXPECT_FALSE(end);
  auto* tone = static_cast<CToneStream*>(s.s);
  StreamRef clone;
  // Made after the format change, so the copy must carry the mu-law format as well as the tone.
  ASSERT_TRUE(tone->Clone(&clone.s));
  CDataFormat f;
  ASSERT_TRUE(clone->GetFormat(&f));
  EXPECT_EQ(f.GetCoding(), CODING_Mulaw);
  EXPECT_EQ(static_cast<CToneStream*>(clone.s)->Tone().GetFreq1(), 1000);
  // Setting a format that the stream cannot produce succeeds; the refusal comes with the first
  // read.
  ASSERT_TRUE(s->SetFormat(CDataFormat(CODING_ADPCM, 8000, 4, 1)));
  EXPECT_FALSE(s->Read(buf, 800, 800, &got, &end));
  ExpectError("tonestream", 2, "Tone stream cannot render format");
}

}  // namespace
