// The wave file control created through the class registry, on RIFF files
// built in a temporary folder.
#include "../../controlbase/testing/riff_bytes.h"
#include "com/bstr.h"
#include "control_fixture.h"
#include "platform/text.h"
#include "wavefileobj.h"

namespace {

using rifftest::Bytes;
using rifftest::Chunk;
using rifftest::Put16;
using rifftest::Put32;

// Joins the four-letter form type and the finished children into one body, which Chunk then wraps.
// The result is itself a chunk, so forms can be nested as children.
Bytes Form(const char* id, const char* type, const std::vector<Bytes>& children) {
  Bytes body(type, type + 4);
  for (const auto& c : children) body.insert(body.end(), c.begin(), c.end());
  return Chunk(id, body);
}

// Lays the fields out where the walker reads them: tag at 0, channels at 2, rate at 4 and bits at
// 14. The byte rate at 8 and alignment at 12 keep the layout complete, though the walker skips
// them.
Bytes FmtBody(int tag, int channels, uint32_t rate, int bits) {
  Bytes f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  Put16(f, channels * bits / 8);
  Put16(f, bits);
  return f;
}

Bytes Fmt(int tag, int channels, uint32_t rate, int bits) { return Chunk("fmt ", FmtBody(tag, channels, rate, bits)); }

// Each test creates a fresh control, but queries within one test share it, so later ones also show
// that earlier results do not linger.
class WaveFileControlTest : public controltest::ControlFixture {
 protected:
  static void SetUpTestSuite() { RegisterLibrary("QEL_WAVEFILEOBJ_LIB"); }
  void SetUp() override {
    ControlFixture::SetUp();
    wave_ = CreateByProgId<IWaveFile>(u"WaveFile.WaveFile", IID_IWaveFile);
    ASSERT_TRUE(wave_);
  }
  // Overwrites the same file on each call, so a test holds one query file at a time.
  HRESULT Query(const Bytes& file) {
    EXPECT_TRUE(WriteFile("q.wav", file));
    return wave_->QueryFile(com::Bstr(plat::Utf8ToU16(Path("q.wav"))).Get());
  }
  bool IsWave() {
    VARIANT_BOOL v = VARIANT_FALSE;
    EXPECT_EQ(wave_->get_IsWaveFile(&v), S_OK);
    return v != VARIANT_FALSE;
  }
  // Returns either the format name or the error text, which lets a table hold the expected outcome
  // in one column.
  std::string Name() {
    com::Bstr name;
    return wave_->get_FormatName(name.Put()) == S_OK ? name.Utf8() : LastError();
  }
  // Takes the error text at once, before another failing call can replace it.
  static std::string Failure(HRESULT hr) { return hr == S_OK ? "" : LastError(); }

  com::ComPtr<IWaveFile> wave_;
};

TEST_F(WaveFileControlTest, StereoFileOfTwoSeconds) {
  // 176,444 bytes: RIFF size 176,436.
  ASSERT_EQ(Query(Form("RIFF", "WAVE", {Fmt(1, 2, 44100, 16), Chunk("data", Bytes(176400, 0))})), S_OK);
  EXPECT_TRUE(IsWave());
  // 12 bytes of RIFF header and form type, 24 of format chunk, 8 of data header and 176400 of
  // data.
  EXPECT_EQ(ReadFile("q.wav").size(), 176444u);
  LONG seconds = 0, rate = 0;
  SHORT channels = 0, bits = 0;
  EXPECT_EQ(wave_->get_Seconds(&seconds), S_OK);
  EXPECT_EQ(seconds, 2);
  EXPECT_EQ(wave_->get_Rate(&rate), S_OK);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(wave_->get_Channels(&channels), S_OK);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(wave_->get_BitsPerSample(&bits), S_OK);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(Name(), "PCM");
}

// Covers tags with a known name and two without, one of four hex digits and one padded to two.
TEST_F(WaveFileControlTest, FormatNames) {
  const struct {
    int tag;
    const char* name;
  } cases[] = {{0x11, "DVI_ADPCM"}, {0x17, "DIALOGIC_OKI_ADPCM"}, {0x1004, "OLIOPR"}, {0xFFFE, "Tag0xFFFE"}, {3, "Tag0x03"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Query(Form("RIFF", "WAVE", {Fmt(c.tag, 1, 8000, 8), Chunk("data", Bytes(10, 0))})), S_OK);
    EXPECT_EQ(Name(), c.name) << c.tag;
  }
}

TEST_F(WaveFileControlTest, Walks) {
  const Bytes data = Chunk("data", Bytes(16, 0));
  Bytes nested = Form("LIST", "INFO", {Fmt(7, 1, 8000, 8)});
  // The twenty lists take depths 1 to 20, the INFO list 21 and its format chunk 22. The walk gives
  // up at depth 17, one past kMaxChunkDepth, so the format is never reached.
  for (int i = 0; i < 20; ++i) nested = Form("LIST", "deep", {nested});
  struct Case {
    const char* name;
    Bytes file;
    const char* failure;
    bool isWave;
    const char* format;
  } cases[] = {
      {"fmt  inside LIST", Form("RIFF", "WAVE", {Form("LIST", "INFO", {Fmt(7, 1, 8000, 8)}), data}), "", true, "MULAW"},
      {"odd chunk first", Form("RIFF", "WAVE", {Chunk("junk", Bytes(3, 1)), Fmt(6, 1, 8000, 8), data}), "", true, "ALAW"},
      {"text file", Bytes(40, 'a'), "Not a multi-media file", false, "Not Wave file"},
      {"other form", Form("RIFF", "AVI ", {data}), "", false, "Not Wave file"},
      {"no fmt ", Form("RIFF", "WAVE", {data}), "", true, "Format chunk not found"},
      {"only the form", Form("RIFF", "WAVE", {}), "Read error", true, "Format chunk not found"},
      {"chunk past the end", Form("RIFF", "WAVE", {Fmt(1, 1, 8000, 8), Chunk("data", Bytes(16, 0), 1000)}), "",
       true, "PCM"},
      {"fmt  past the end", Form("RIFF", "WAVE", {Chunk("fmt ", FmtBody(7, 1, 8000, 8), 100000)}), "", true,
       "MULAW"},
      {"nested too deep", Form("RIFF", "WAVE", {nested}), "Read error", true, "Format chunk not found"},
      {"form type cut", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, "Error reading FOURCC", false,
       "Not Wave file"},
  };
  // The rows run on one control in order. The text file follows a good ALAW file, so its expected
  // "Not Wave file" also proves that QueryFile cleared the earlier result.
  for (const auto& c : cases) {
    // The query has to come first, since the next two checks read the state it leaves. Walk
    // failures may still expect isWave to be true, because the form type was read before the
    // failure.
    EXPECT_EQ(Failure(Query(c.file)), c.failure) << c.name;
    EXPECT_EQ(IsWave(), c.isWave) << c.name;
    EXPECT_EQ(Name(), c.format) << c.name;
  }
  EXPECT_EQ(Failure(wave_->QueryFile(com::Bstr(plat::Utf8ToU16(Path("missing.wav"))).Get())), "Cannot open file");
}

TEST_F(WaveFileControlTest, DurationNeedsABitRate) {
  ASSERT_EQ(Query(Form("RIFF", "WAVE", {Fmt(1, 1, 8000, 0), Chunk("data", Bytes(10, 0))})), S_OK);
  // Starts at a value other than 0, so the later check shows that a failing get_Seconds writes 0.
  LONG seconds = 5;
  EXPECT_EQ(Failure(wave_->get_Seconds(&seconds)), "Cannot calculate duration, < 1 bytes/sec");
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(LastErrorSource(), "(no error info)");
  // Failure used up the first error's information, so the call is repeated; with its text left
  // unread, the source can be checked.
  EXPECT_EQ(wave_->get_Seconds(&seconds), DISP_E_EXCEPTION);
  EXPECT_EQ(LastErrorSource(), "WaveFile.WaveFile");
}

}  // namespace
