// File-format strategies: extensions and format keywords.
#include "media_env.h"
#include "velim/fileformatstrategy.h"

namespace {

using FileFormatTest = MediaEnv;

// A file name and the type and format that its extension must give; the channel count is not
// listed because it is 1 in each case.
struct ExtCase {
  const char* name;
  FILETYPE type;
  CODING coding;
  int bits;
  long rate;
};

TEST_F(FileFormatTest, ExtensionsChooseTypeAndFormat) {
  // Only a dot in the last path component starts an extension, so "/a.b/msg" has none and gets the
  // same default as "msg": raw 4-bit ADPCM at 6000 Hz. The last dot decides in "a.b.txt", and case
  // does not matter. The final digit in d8, M8 and a6 gives the rate in kHz.
  const ExtCase cases[] = {
      {"HELLO.WAV", FILETYPE_Wave, CODING_Linear, 8, 11025}, {"msg", FILETYPE_Raw, CODING_ADPCM, 4, 6000},
      {"/a.b/msg", FILETYPE_Raw, CODING_ADPCM, 4, 6000},     {"x.d8", FILETYPE_Raw, CODING_ADPCM, 4, 8000},
      {"x.M8", FILETYPE_Raw, CODING_Mulaw, 8, 8000},         {"x.a6", FILETYPE_Raw, CODING_Alaw, 8, 6000},
      {"x.g726", FILETYPE_Raw, CODING_G726, 4, 8000},        {"x.721", FILETYPE_Raw, CODING_G721, 4, 8000},
      {"x.unc", FILETYPE_Raw, CODING_Unicode, 16, 0},        {"x.tif", FILETYPE_TIFF, CODING_Group3Fax, 8, 0},
      {"x.tiff", FILETYPE_TIFF, CODING_Group3Fax, 0, 0},     {"a.b.txt", FILETYPE_Raw, CODING_ASCII, 8, 0},
  };
  for (const ExtCase& c : cases) {
    SCOPED_TRACE(c.name);
    CFFSExt ext;
    FILETYPE type{};
    CDataFormat f;
    ASSERT_TRUE(ext.GetFileFormat(c.name, &type, &f));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(f, CDataFormat(c.coding, c.rate, c.bits, 1));
  }
}

TEST_F(FileFormatTest, UnknownExtensionIsAnErrorUnlessToldOtherwise) {
  CFFSExt ext;
  FILETYPE type{};
  CDataFormat f;
  EXPECT_FALSE(ext.GetFileFormat("x.xyz", &type, &f));
  ExpectError("ffsext", 1, "FileStream: unknown extension \".xyz\"");
  // With the error switched off, an unknown extension is treated like a missing one.
  ext.SetErrOnUnknownExt(false);
  ASSERT_TRUE(ext.GetFileFormat("x.xyz", &type, &f));
  EXPECT_EQ(type, FILETYPE_Raw);
  EXPECT_EQ(f, CDataFormat(CODING_ADPCM, 6000, 4, 1));
}

TEST_F(FileFormatTest, KeywordsCorrectTheExtension) {
  CFFSStd std;
  // Commas and blanks both separate words. Here they set coding, rate and sample size, while the
  // type still comes from the extension.
  ASSERT_TRUE(std.SetOverridesFromStr("mulaw,8000 8"));
  FILETYPE type{};
  CDataFormat f;
  ASSERT_TRUE(std.GetFileFormat("greeting.vox", &type, &f));
  EXPECT_EQ(type, FILETYPE_Raw);
  EXPECT_EQ(f, CDataFormat(CODING_Mulaw, 8000, 8, 1));

  // A new list replaces the earlier one: rate and bits are back at the defaults, 6000 and 4, not
  // 8000 and 8. Empty words between separators are skipped, and the unknown extension is no error
  // here.
  ASSERT_TRUE(std.SetOverridesFromStr("  wav,,stereo  alaw "));
  ASSERT_TRUE(std.GetFileFormat("unknown.xyz", &type, &f));
  EXPECT_EQ(type, FILETYPE_Wave);
  EXPECT_EQ(f, CDataFormat(CODING_Alaw, 6000, 4, 2));

  // Words given as an array follow the same rules, again regardless of case, and "RAW" overrides
  // the type that .wav would choose.
  const char* words[] = {"RAW", "linear", "16", "11025"};
  ASSERT_TRUE(std.SetOverridesFromCmdLine(4, words));
  ASSERT_TRUE(std.GetFileFormat("x.wav", &type, &f));
  EXPECT_EQ(type, FILETYPE_Raw);
  EXPECT_EQ(f, CDataFormat(CODING_Linear, 11025, 16, 1));
}

TEST_F(FileFormatTest, BadSpecifiers) {
  CFFSStd std;
  // The second word has 16 letters, one more than the limit of 15.
  EXPECT_FALSE(std.SetOverridesFromStr("mulaw,abcdefghijklmnop"));
  ExpectError("ffsstd", 7, "File type/format specifier length 16 is too long. Max length=15");
  EXPECT_FALSE(std.SetOverrideFromArg("12"));
  ExpectError("ffsstd", 6, "Invalid format specifier \"12\"");
  ASSERT_TRUE(std.SetOverridesFromStr("x"));
  FILETYPE type{};
  CDataFormat f;
  ASSERT_TRUE(std.GetFileFormat("a.m8", &type, &f));
  EXPECT_EQ(f.GetBitsPerSample(), 0);
  // A failed word stops the rest of the list.
  EXPECT_FALSE(std.SetOverridesFromStr("12 stereo"));
  ASSERT_TRUE(std.GetFileFormat("a.m8", &type, &f));
  // Still one channel, because "stereo" came after the refused word and was not applied.
  EXPECT_EQ(f.GetChannelCount(), 1);
}

}  // namespace
