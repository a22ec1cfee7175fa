// Indexed prompt files and prompt streams over files built by an independent
// script (tests/data/make_ipf.py).
#include <cstdlib>
#include <string>
#include "media_env.h"
#include "velim/ipf.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/prompt.h"
#include "velim/promptstream.h"
#include "velim/regid.h"

namespace {

// Two lower-case digits per byte, with the high half first: 10 becomes "0a". It carries prompt
// data to the script on its command line.
std::string Hex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) s += {d[c >> 4], d[c & 15]};
  return s;
}

class Prompt : public MediaEnv {
 protected:
  void TearDown() override {
    // The manager's state is static and would outlast the test, so it is dropped here, before the
    // base takes its environment down. The next test then starts from its own profile.
    CIPFMgr::Shutdown();
    MediaEnv::TearDown();
  }
  // Builds an IPF with 'slots' in the header and the given prompts.
  std::string MakeIpf(const std::string& name, int slots, const std::vector<Bytes>& prompts) {
    // The slot count is passed apart from the prompts, so a test can build a header that promises
    // more than the file holds.
    const std::string path = Path(name);
    // The variable must be set, as a std::string cannot be built from a null pointer.
    std::string cmd = "python3 " + std::string(std::getenv("QEL_TEST_SOURCE_DIR")) +
                      "/tests/data/make_ipf.py " + path + " " + std::to_string(slots);
    // An empty prompt is sent as "-", because an empty word would vanish from the command line and
    // shift the prompts after it.
    for (const Bytes& b : prompts) cmd += " " + (b.empty() ? std::string("-") : Hex(b));
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
  }
  // Writes one profile section per file. The count is set to i + 1, so calls must use rising
  // numbers from 0. Without 'channels' one key is left out, which makes the initialisation fail.
  void Register(int i, const char* id, const std::string& path, int coding, bool channels = true) {
    CProfile p;
    ASSERT_TRUE(p.Cd(REGID_IPFs, ProfileNumber(i)));
    ASSERT_TRUE(p.SetStr(REGID_IPFName, id));
    ASSERT_TRUE(p.SetStr(REGID_IPFFile, path.c_str()));
    ASSERT_TRUE(p.SetInt(REGID_AudioFormatCoding, coding));
    ASSERT_TRUE(p.SetInt(REGID_AudioFormatSamplesPerSecond, 0));
    ASSERT_TRUE(p.SetInt(REGID_AudioFormatBitsPerSample, 0));
    if (channels) {
      ASSERT_TRUE(p.SetInt(REGID_AudioFormatChannelCount, 0));
    }
    // The count belongs to the root and not to the section just filled.
    ASSERT_TRUE(p.CdRoot());
    ASSERT_TRUE(p.SetInt(REGID_IPFCount, i + 1));
  }
};

TEST_F(Prompt, PromptValues) {
  CPrompt p;
  EXPECT_STREQ(p.GetIPFName(), "");
  EXPECT_EQ(p.GetIndex(), -1);
  // 31 characters and the closing null fill the 32 bytes of the name.
  const std::string id31(31, 'e');
  ASSERT_TRUE(p.Set(id31.c_str(), 4));
  EXPECT_FALSE(p.Set((id31 + "x").c_str(), 5));
  ExpectError("prompt", 1, "Buffer too large. Max=32");
  // The failed Set changed neither name nor index; the index is still 4 and not 5.
  EXPECT_EQ(p.GetIPFName(), id31);
  EXPECT_EQ(p.GetIndex(), 4);
  CPrompt a, b;
  a.Set("english", 1);
  b.Set("ENGLISH", 1);
  // Prompts compare names by case, while the lookups in the manager below ignore it.
  EXPECT_FALSE(a.CompareEqual(b));
  b.Copy(a);
  EXPECT_TRUE(a.CompareEqual(b));
}

TEST_F(Prompt, DirectoryAndRanges) {
  const Bytes one = Pattern(300), three = Pattern(77, 9);
  Register(0, "English", MakeIpf("en.ipf", 3, {one, {}, three}), CODING_Mulaw);
  int offset = 0, size = 0;
  // No call to Initialize comes before this: the first lookup reads the profile itself.
  ASSERT_TRUE(CIPFMgr::GetPromptSize("english", 1, &size));
  EXPECT_EQ(size, 300);
  ASSERT_TRUE(CIPFMgr::GetPromptOffset("ENGLISH", 1, &offset));
  EXPECT_EQ(offset, 24 + 36);
  ASSERT_TRUE(CIPFMgr::GetPromptSize("English", 2, &size));
  EXPECT_EQ(size, 0);
  ASSERT_TRUE(CIPFMgr::GetPromptSize("English", 3, &size));
  EXPECT_EQ(size, 77);
  // Indexes start at 1, so with three entries 0 and 4 are the nearest values outside.
  for (int bad : {0, 4}) {
    EXPECT_FALSE(CIPFMgr::GetPromptSize("English", bad, &size));
    ExpectError("ipf", 3, "IPF index out of range Index = " + std::to_string(bad) + ", IPFEntryCount = 3");
  }
  EXPECT_FALSE(CIPFMgr::GetPromptSize("french", 1, &size));
  ExpectError("ipfmgr", 8, "'french' is not a valid IPF Id.");
  CDataFormat f;
  ASSERT_TRUE(CIPFMgr::GetDataFormat("english", &f));
  // The zeros stored by Register come back as mu-law's usual 8000 Hz, 8 bits and one channel.
  EXPECT_EQ(f, CDataFormat(CODING_Mulaw, 8000, 8, 1));
  // Same registration again is accepted; a different path is a duplicate.
  EXPECT_TRUE(CIPFMgr::AddIPF("English", Path("en.ipf").c_str(), f, 1));
  // The name matches without regard to case, so the new path clashes with the entry already there.
  EXPECT_FALSE(CIPFMgr::AddIPF("ENGLISH", Path("other.ipf").c_str(), f, 1));
  ExpectError("ipfmgr", 2, "Duplicate IPF name 'ENGLISH'");
}

TEST_F(Prompt, ShortFileFailsAndIsRetried) {
  // The header announces five slots but only one prompt follows.
  const std::string path = MakeIpf("short.ipf", 5, {Pattern(10)});
  Register(0, "short", path, 0);
  int size = 0;
  EXPECT_FALSE(CIPFMgr::GetPromptSize("short", 1, &size));
  EXPECT_EQ(LastError(), FileToHelpIndex("ipf", 10)) << LastText();
  // The file is rebuilt under the same path without a restart of the manager, so the lookup below
  // works only if the failure was not remembered.
  MakeIpf("short.ipf", 1, {Pattern(10)});
  ASSERT_TRUE(CIPFMgr::GetPromptSize("short", 1, &size));
  EXPECT_EQ(size, 10);
}

TEST_F(Prompt, MissingKeyStopsInitialisationOnce) {
  Register(0, "a", MakeIpf("a.ipf", 1, {Pattern(5)}), 0);
  Register(1, "b", MakeIpf("b.ipf", 1, {Pattern(5)}), 0, false);
  EXPECT_FALSE(CIPFMgr::Initialize());
  // The second call succeeds without trying again, although the profile still lacks the key. The
  // entry read before the failure stays usable, as the lookup of "A" shows.
  EXPECT_TRUE(CIPFMgr::Initialize());
  CIPF* ipf = nullptr;
  EXPECT_TRUE(CIPFMgr::FindIPF("A", &ipf, false));
  EXPECT_NE(ipf, nullptr);
}

TEST_F(Prompt, StreamPlaysExactlyItsEntry) {
  // Sizes around the read size of 100 used below: ten full reads, three and a rest of 33, nothing
  // at all, and less than one read.
  const std::vector<Bytes> prompts = {Pattern(1000), Pattern(333, 7), {}, Pattern(64, 100)};
  const std::string path = MakeIpf("voice.ipf", 4, prompts);
  Register(0, "voice", path, CODING_Alaw);
  // Kept to prove at the end that neither the reads nor the refused writes changed the file.
  const Bytes before = ReadBytes(path);
  for (int i = 1; i <= 4; ++i) {
    CPrompt p;
    ASSERT_TRUE(p.Set("VOICE", i));
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenPrompt(&s.s, p));
    EXPECT_TRUE(s->IsPrompt());
    FILETYPE type = FILETYPE_Undefined;
    s->GetFileType(&type);
    EXPECT_EQ(type, FILETYPE_Raw);
    bool ok = false;
    EXPECT_EQ(ReadAll(*s, 100, &ok), prompts[size_t(i - 1)]) << i;
    EXPECT_TRUE(ok);
    CDataFormat f;
    ASSERT_TRUE(s->GetFormat(&f));
    EXPECT_EQ(f.GetCoding(), CODING_Alaw);
    CPrompt back;
    ASSERT_TRUE(s->GetPrompt(&back));
    EXPECT_TRUE(back.CompareEqual(p));
    long written = 1;
    // Refused for every prompt, the empty one included.
    EXPECT_FALSE(s->Write("abc", 3, &written));
    ExpectError("promptstream", 2, "Writing to IPF files is not supported");
  }
  EXPECT_EQ(ReadBytes(path), before);

  CPrompt outside;
  // The file has four entries, so 5 is the first index past the end.
  outside.Set("voice", 5);
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenPrompt(&s.s, outside));  // the index is tested at the first read
  unsigned char buf[16];
  long got = 0;
  bool end = false;
  EXPECT_FALSE(s->Read(buf, 16, 16, &got, &end));
  CPrompt unknown;
  unknown.Set("nobody", 1);
  CStream* none = nullptr;
  EXPECT_FALSE(CStreamMgr::OpenPrompt(&none, unknown));
  // A failed open leaves the caller's pointer null, so there is nothing to release.
  EXPECT_EQ(none, nullptr);
  ExpectError("ipfmgr", 8, "'nobody' is not a valid IPF Id.");
}

}  // namespace
