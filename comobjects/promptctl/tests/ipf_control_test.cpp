// The prompt-file control created through the class registry, on files in
// a temporary folder.
#include <cstdio>
#include <cstdlib>

#include "com/bstr.h"
#include "control_fixture.h"
#include "platform/text.h"
#include "promptctl.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the file's 32-bit words, low byte first: 8000 becomes 40 1f 00 00. The cast to unsigned
// comes first so that negative values shift without sign bits.
Bytes Words(std::initializer_list<int32_t> words) {
  Bytes b;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  return b;
}

class IpfControlTest : public controltest::ControlFixture {
 protected:
  static void SetUpTestSuite() { RegisterLibrary("QEL_PROMPTCTL_LIB"); }
  void SetUp() override {
    ControlFixture::SetUp();
    ipf_ = CreateByProgId<IIPF>(u"IPF.IPF", IID_IIPF);
    // A fatal failure here keeps the test body from running with a null pointer.
    ASSERT_TRUE(ipf_);
  }

  com::Bstr Name(const std::string& name) const { return com::Bstr(plat::Utf8ToU16(Path(name))); }
  HRESULT Create(const std::string& name, LONG prompts, LONG rate) {
    // The temporary string lives until the call returns, so the control gets a valid BSTR for the
    // whole call.
    return ipf_->CreateEmpty(Name(name).Get(), prompts, rate);
  }
  HRESULT Open(const std::string& name, bool readOnly) {
    return ipf_->Open(Name(name).Get(), readOnly ? VARIANT_TRUE : VARIANT_FALSE);
  }
  HRESULT Insert(LONG nr, const std::string& name, std::u16string_view text) {
    return ipf_->InsertPrompt(nr, Name(name).Get(), com::Bstr(text).Get());
  }
  // Reads any LONG property through a pointer to its getter. The -1 shows up in the caller's
  // comparison if the getter fails without setting a value.
  LONG Get(HRESULT (IIPF::*getter)(LONG*)) {
    LONG v = -1;
    EXPECT_EQ((ipf_.Get()->*getter)(&v), S_OK);
    return v;
  }
  std::string Text() {
    com::Bstr text;
    EXPECT_EQ(ipf_->get_PromptText(text.Put()), S_OK);
    return text.Utf8();
  }
  // The failure's description, or "" when the call succeeded.
  static std::string Failure(HRESULT hr) { return hr == S_OK ? "" : LastError(); }

  com::ComPtr<IIPF> ipf_;
};

TEST_F(IpfControlTest, CreateEmptyWritesHeaderAndSlots) {
  ASSERT_EQ(Create("p.ipf", 3, 8000), S_OK);
  // In order: prompt maximum, rate, prompts used, first reserved word, bytes used, second reserved
  // word. The 60 is 24 bytes of header plus three slots of 12, all zero.
  Bytes expected = Words({3, 8000, 3, 0, 60, 0});
  expected.resize(60, 0);
  EXPECT_EQ(ReadFile("p.ipf"), expected);
  VARIANT_BOOL open = VARIANT_TRUE;
  EXPECT_EQ(ipf_->get_IsOpen(&open), S_OK);
  EXPECT_EQ(open, VARIANT_FALSE);

  // Has a separate program read the file, as a second view of the format. The variable must be set
  // to its path; the quotes keep a folder name with spaces in one piece.
  const std::string command = std::string(std::getenv("QEL_IPFDUMP")) + " '" + Path("p.ipf") + "' 2>/dev/null";
  FILE* dump = popen(command.c_str(), "r");
  ASSERT_NE(dump, nullptr);
  std::string text;
  char line[256];
  while (fgets(line, sizeof line, dump)) text += line;
  // pclose waits for the program to end and gives its exit status, 0 for success.
  EXPECT_EQ(pclose(dump), 0);
  EXPECT_NE(text.find("Max prompts     3"), std::string::npos) << text;
  EXPECT_NE(text.find("[0003]     [Empty slot]"), std::string::npos) << text;

  EXPECT_EQ(Failure(Create("zero.ipf", 0, 8000)), "Invalid parameter value");
  // The file is created before the count is checked, so the refused call leaves it behind with no
  // content.
  EXPECT_TRUE(Exists("zero.ipf"));
  EXPECT_TRUE(ReadFile("zero.ipf").empty());
}

TEST_F(IpfControlTest, InsertExtractAndTexts) {
  ASSERT_EQ(Create("p.ipf", 4, 8000), S_OK);
  // Longer than two copy blocks of 16384 bytes, so the copy loop has to run three times. The i /
  // 300 term keeps the 256-byte pattern of i * 7 from repeating, so a block that is repeated or
  // out of place would show.
  Bytes audio(40000);
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<uint8_t>(i * 7 + i / 300);
  ASSERT_TRUE(WriteFile("hello.vox", audio));
  ASSERT_EQ(Open("p.ipf", false), S_OK);
  EXPECT_EQ(Failure(Open("p.ipf", false)), "Already open, must close first");
  ASSERT_EQ(Insert(2, "hello.vox", u"Hello caf\u00e9"), S_OK);

  ASSERT_EQ(ipf_->put_PromptNr(2), S_OK);
  // The audio starts right behind the directory: 24 + 4 * 12 = 72.
  EXPECT_EQ(Get(&IIPF::get_PromptOffset), 72);
  EXPECT_EQ(Get(&IIPF::get_PromptBytes), 40000);
  // The accented letter goes in as UTF-16, is stored as the single byte e9, and comes back here as
  // UTF-8.
  EXPECT_EQ(Text(), "Hello caf\u00e9");
  ASSERT_EQ(ipf_->SetPromptText(2, com::Bstr(u"Second").Get()), S_OK);
  EXPECT_EQ(Text(), "Second");
  ASSERT_EQ(ipf_->ExtractPrompt(2, Name("out.vox").Get()), S_OK);
  EXPECT_EQ(ReadFile("out.vox"), audio);

  // Both texts stay in the file; the header is not changed by the insert.
  const Bytes file = ReadFile("p.ipf");
  const std::string all(file.begin(), file.end());
  // Searched with its closing zero, to show that the terminator is stored as well.
  EXPECT_NE(all.find(std::string("Hello caf\xe9", 10) + '\0'), std::string::npos);
  EXPECT_NE(all.find(std::string("Second") + '\0'), std::string::npos);
  // The fifth word still says 72, the size of the empty file, although audio and texts were added
  // behind it.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 24), Words({4, 8000, 4, 0, 72, 0}));

  ASSERT_EQ(ipf_->put_Reserved2(0x1234), S_OK);
  ASSERT_EQ(ipf_->DeletePrompt(2), S_OK);
  EXPECT_EQ(Get(&IIPF::get_PromptBytes), 0);
  ASSERT_EQ(ipf_->Close(), S_OK);
  // Read after closing, since the control holds the file for itself while it is open for editing.
  const Bytes after = ReadFile("p.ipf");
  EXPECT_EQ(Bytes(after.begin() + 20, after.begin() + 24), Words({0x1234}));
  // Prompt 2 has the second slot, bytes 36 to 47; deleting it has to zero all twelve.
  EXPECT_EQ(Bytes(after.begin() + 36, after.begin() + 48), Bytes(12, 0));
}

TEST_F(IpfControlTest, Refusals) {
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  EXPECT_EQ(ipf_->get_ReadOnly(&readOnly), S_OK);
  // With no file open the control reports read-only, its initial state.
  EXPECT_EQ(readOnly, VARIANT_TRUE);
  LONG v = 0;
  EXPECT_EQ(Failure(ipf_->get_Rate(&v)), "Must open first");

  ASSERT_EQ(Create("p.ipf", 2, 6000), S_OK);
  ASSERT_TRUE(WriteFile("a.vox", Bytes(10, 1)));
  ASSERT_EQ(Open("p.ipf", true), S_OK);
  EXPECT_EQ(Failure(Insert(1, "a.vox", u"x")), "File was opened read-only");
  // The HRESULT is the same general one for failures reported with a text; the description tells
  // them apart, and the source is the control's ProgID.
  EXPECT_EQ(Insert(1, "a.vox", u"x"), DISP_E_EXCEPTION);
  EXPECT_EQ(LastErrorSource(), "IPF.IPF");
  EXPECT_EQ(Failure(ipf_->put_Reserved1(5)), "File was opened read-only");
  // Setting a number is not checked, so both 0 and 3, just outside the two prompts, are accepted
  // and fail on the next read. The rate comes from the header and does not depend on the number.
  ASSERT_EQ(ipf_->put_PromptNr(0), S_OK);
  EXPECT_EQ(Failure(ipf_->get_PromptOffset(&v)), "Prompt number out of range");
  ASSERT_EQ(ipf_->put_PromptNr(3), S_OK);
  EXPECT_EQ(Failure(ipf_->get_PromptBytes(&v)), "Prompt number out of range");
  EXPECT_EQ(Get(&IIPF::get_Rate), 6000);
  // Needed for the cases below: with a file still open they would all answer that it must be
  // closed first.
  ASSERT_EQ(ipf_->Close(), S_OK);

  // More slots than the file can hold, and a header cut short.
  Bytes claims = Words({100, 8000, 100, 0, 0, 0});
  claims.resize(200, 0);
  ASSERT_TRUE(WriteFile("big.ipf", claims));
  EXPECT_EQ(Failure(Open("big.ipf", false)), "File is not a valid IPF");
  ASSERT_TRUE(WriteFile("short.ipf", Words({1, 2})));
  EXPECT_EQ(Failure(Open("short.ipf", false)), "Read error");
  EXPECT_EQ(Failure(Open("missing.ipf", false)), "Cannot open");
  VARIANT_BOOL open = VARIANT_TRUE;
  // After the refused opens the control must still be closed, with nothing left half open.
  EXPECT_EQ(ipf_->get_IsOpen(&open), S_OK);
  EXPECT_EQ(open, VARIANT_FALSE);
}

}  // namespace
