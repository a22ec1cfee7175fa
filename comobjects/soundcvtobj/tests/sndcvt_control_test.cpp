// The sound converter control created through the class registry.
#include <cstdio>

#include "control_fixture.h"
#include "com/bstr.h"
#include "platform/text.h"
#include "soundcvtobj.h"

namespace {

// The library is registered once for the suite, before the first SetUp creates the control by its
// ProgID.
class SndCvtControlTest : public controltest::ControlFixture {
 protected:
  static void SetUpTestSuite() { RegisterLibrary("QEL_SOUNDCVTOBJ_LIB"); }
  void SetUp() override {
    ControlFixture::SetUp();
    control_ = CreateByProgId<ISndCvt>(u"SndCvt.SndCvt", IID_ISndCvt);
    // A failed assertion in SetUp makes googletest skip the test body, so Convert can use control_
    // without a check.
    ASSERT_TRUE(control_);
  }

  HRESULT Convert(const std::string& in, short inType, const std::string& out, short outType) {
    com::Bstr inName(plat::Utf8ToU16(Path(in))), outName(plat::Utf8ToU16(Path(out)));
    return control_->SoundFileConvert(inName.Get(), inType, outName.Get(), outType);
  }

  com::ComPtr<ISndCvt> control_;
};

TEST_F(SndCvtControlTest, MuLawToSixteenBitWave) {
  std::vector<uint8_t> mulaw(4000);
  // The cast wraps at 256, so the 4000 samples take in all mu-law codes.
  for (size_t i = 0; i < mulaw.size(); ++i) mulaw[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(WriteFile("in.ul", mulaw));
  ASSERT_EQ(Convert("in.ul", 4, "out.wav", 19), S_OK);
  const auto out = ReadFile("out.wav");
  // Each one-byte sample becomes two bytes: 46 bytes of header and 8000 of samples, 8046 in all.
  ASSERT_EQ(out.size(), 46 + 2 * mulaw.size());

  // A common reader takes the header.
  const std::string command = "python3 -c 'import wave,sys; w=wave.open(sys.argv[1]); "
                              "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())' '" +
                              Path("out.wav") + "'";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, p), nullptr);
  pclose(p);
  // One channel, two bytes a sample, 8000 Hz and one frame for each mu-law byte; fgets keeps the
  // newline.
  EXPECT_STREQ(line, "1 2 8000 4000\n");
}

// Type 23 is one past the last table row and -1 is below the first, so both are refused by name.
// The other cases have types the table knows and fail with a converter code instead.
TEST_F(SndCvtControlTest, Failures) {
  ASSERT_TRUE(WriteFile("text.wav", std::vector<uint8_t>(100, 'a')));
  ASSERT_TRUE(WriteFile("in.ul", std::vector<uint8_t>(100, 0xFF)));
  struct Case {
    const char* name;
    short inType, outType;
    const char* input;
    const char* message;
  } cases[] = {
      {"input type 23", 23, 19, "in.ul", "Invalid input format type"},
      {"output type -1", 4, -1, "in.ul", "Invalid output format type"},
      {"not RIFF", 0, 19, "text.wav", "Convert error code 11"},
      {"output type 0", 4, 0, "in.ul", "Convert error code 3"},
      {"wave input type", 10, 19, "in.ul", "Convert error code 4"},
  };
  for (const auto& c : cases) {
    // A file left from an earlier case would make the check that nothing was written fail for the
    // wrong case.
    std::remove(Path("out").c_str());
    EXPECT_EQ(Convert(c.input, c.inType, "out", c.outType), DISP_E_EXCEPTION) << c.name;
    EXPECT_EQ(LastError(), c.message) << c.name;
    EXPECT_FALSE(Exists("out")) << c.name;
  }
  EXPECT_EQ(Convert("in.ul", 23, "out", 19), DISP_E_EXCEPTION);
  EXPECT_EQ(LastErrorSource(), "SndCvt.SndCvt");
}

}  // namespace
