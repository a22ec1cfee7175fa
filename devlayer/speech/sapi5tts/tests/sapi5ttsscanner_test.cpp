// The voice-interface scanner after two voice channels and one wave device:
// the installed voices with their attributes, a personality each, and a
// device per media device bound to it.
#include "../../ttsaudio/tests/scan_support.h"
#include "velim/sapi5ttsscanner.h"

namespace {

class Sapi5TtsScannerTest : public ttstest::SpeechScanFixture {};

TEST_F(Sapi5TtsScannerTest, WritesTheVoicesPersonalitiesAndDevicesOfTheGoldenProfile) {
  CSapi5TTSScanner scanner;
  ASSERT_TRUE(ScanAfterMedia(scanner)) << LastText();
  ExpectGolden(Dump(TECHTYPE_Sapi5TTS), "sapi5tts_scan.txt");
  EXPECT_EQ(Errors(), 0) << LastText();
}

}  // namespace
