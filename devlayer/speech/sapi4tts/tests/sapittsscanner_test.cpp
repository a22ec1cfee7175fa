// The mode scanner after two voice channels and one wave device: the
// installed modes with their descriptions, a personality each, and a
// device per media device; the language names.
#include "../../ttsaudio/tests/scan_support.h"
#include "../src/sapilanguages.h"
#include "velim/sapittsscanner.h"

namespace {

class SapiTtsScannerTest : public ttstest::SpeechScanFixture {};

TEST_F(SapiTtsScannerTest, WritesTheModesPersonalitiesAndDevicesOfTheGoldenProfile) {
  CSapiTtsScanner scanner;
  ASSERT_TRUE(ScanAfterMedia(scanner)) << LastText();
  ExpectGolden(Dump(TECHTYPE_SapiTTS), "sapitts_scan.txt");
  EXPECT_EQ(Errors(), 0) << LastText();
}

TEST(SapiTtsLanguages, NamesComeFromTheTableOrTheNumber) {
  struct Case {
    unsigned short id;
    const char* name;
  } cases[] = {{0x0409, "English (United States)"}, {0x0000, "Language Neutral"},
               {0x042A, "Vietnamese"},              {0x0C0A, "Spanish (Modern Sort)"},
               {0x0480, "0x480"},                   {0xFFFF, "0xffff"}};
  for (const Case& c : cases) EXPECT_EQ(LanguageNameOf(c.id), c.name);
}

}  // namespace
