// The L&H RealSpeak scanner with the simulated engine library: the 94
// personalities, the server settings and the devices on voice channels and
// wave devices; nothing without the library.
#include <fstream>

#include "../../../core/tests/layer_env.h"
#include "../../../core/tests/sim_libs.h"
#include "../../osr/tests/profile_dump.h"
#include "velim/lhttsscanner.h"
#include "velim/profileentry.h"

namespace {

// Each test starts from a newly created profile, so whatever is found under the technology was put
// there by its own scan.
class LHTtsScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_TRUE(profile.Create());
  }

  // The scanner works out its devices from the counts of the two other technologies, so they are
  // stored before it runs. The result is read back from the profile and not from the scanner, and
  // stays 0 if no count was written.
  int Scan(const std::string& ini, int channels, int waves) {
    WriteIni("[VelimClients]\nvelimclient_errs.dll\n[Profile]\nPath=Profile\n" + ini);
    EXPECT_TRUE(profile.SetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, channels));
    EXPECT_TRUE(profile.SetTechInt(TECHTYPE_WaveMedia, REGID_DevCount, waves));
    CLHTtsScanner scanner;
    EXPECT_TRUE(scanner.Scan(profile)) << LastText();
    int count = 0;
    profile.GetTechInt(TECHTYPE_LHTTS, REGID_DevCount, &count);
    return count;
  }

  // Gives voice, language and engine index in one string, such as Male/Basque/45, so one
  // comparison covers the entry. A missing step or value gives (none).
  std::string Personality(int n) {
    char voice[32] = {}, language[64] = {};
    int needed = 0, index = -1;
    if (!profile.CdTech(TECHTYPE_LHTTS) || !profile.CdDown(REGID_Personalities) ||
        !profile.CdDown(ProfileNumber(n)) || !profile.GetStr(REGID_LHTtsVoice, voice, sizeof voice, &needed) ||
        !profile.GetStr(REGID_LHTtsLanguage, language, sizeof language, &needed) ||
        !profile.GetInt(REGID_LHTtsLanguageIndex, &index))
      return "(none)";
    return std::string(voice) + "/" + language + "/" + std::to_string(index);
  }

  // The personality entries as the profile holds them.
  std::string Dump() {
    // The callback captures nothing, so it reaches the local text through this static pointer. The
    // pointer is good only during this call.
    static std::string* out;
    std::string text;
    out = &text;
    profile.Traverse([](CProfile&, int* const path, int depth) {
      // The depth is tested first, because path[2] exists only for entries that deep.
      if (depth >= 4 && path[2] == REGID_Personalities) {
        for (int i = 0; i < depth; ++i) *out += std::to_string(path[i]) + "\\";
        *out += "\n";
      }
    });
    // Cut to 400 characters to keep the failure message readable.
    return text.substr(0, 400);
  }

  std::string DevStr(int i, REGID id) {
    char text[256] = {};
    int needed = 0;
    return profile.GetDevStr(TECHTYPE_LHTTS, i, id, text, sizeof text, &needed) ? text : "(none)";
  }

  CTechProfile profile;
};

// First in this program: a library loaded once stays loaded.
TEST_F(LHTtsScan, WithoutTheEngineLibraryNothingIsWritten) {
  // An empty file the loader refuses, first on the library path.
  const std::string refusing = velimtest::MakeTempDir("nolhtts");
  // Flushing the temporary stream is enough to create the file with no content.
  std::ofstream(refusing + "/liblhstts.so").flush();
  // Kept for restoring below. The variable must be set already, since a std::string cannot be
  // built from a null pointer.
  const std::string path = std::getenv("QEL_LIBPATH");
  setenv("QEL_LIBPATH", (refusing + ":" + path).c_str(), 1);
  // Compared after the scan to show that a missing library is not reported as an error.
  const int errors = Errors();
  EXPECT_EQ(Scan("", 2, 1), 0);
  // Restored before the remaining checks. The scan above is checked with EXPECT, which does not
  // leave the test, so this line is reached even when that check fails.
  setenv("QEL_LIBPATH", path.c_str(), 1);
  EXPECT_EQ(Errors(), errors) << LastText();
  EXPECT_EQ(scantest::ProfileDump::Of(profile, TECHTYPE_LHTTS), "");
}

TEST_F(LHTtsScan, PersonalitiesAndDevicesOfVoiceChannelsAndWaveDevices) {
  // Four voice channels and two wave devices add up to six, numbered 0 to 3 and 4 to 5.
  EXPECT_EQ(Scan("", 4, 2), 6);
  int count = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_LHTTS, REGID_PersonalityCount, &count));
  EXPECT_EQ(count, 94);
  EXPECT_EQ(Personality(0), "Female/US English/0") << Dump();
  // Number 7 is row 3 with the male voice (2 * 3 + 1) and number 8 is row 4 with the female one (2
  // * 4). Both carry engine index 3, the one index that two rows share.
  EXPECT_EQ(Personality(7), "Male/Netherlands Dutch/3");
  EXPECT_EQ(Personality(8), "Female/Dutch/3");
  // The last entry: 93 is 2 * 46 + 1, and row 46 maps to engine index 45.
  EXPECT_EQ(Personality(93), "Male/Basque/45");
  EXPECT_EQ(DevStr(0, REGID_DevName), "LHTts0");
  EXPECT_EQ(DevStr(5, REGID_DevName), "LHTts5");
  EXPECT_EQ(DevStr(4, REGID_Description), "L&H RealSpeak Text-to-Speech 4");
  int tech = 0, index = -1, coding = -1;
  // Device 4 is the first one after the four channels, so it must point to wave device 0, not 4.
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_LHTTS, 4, REGID_ProxyServerTechType, &tech));
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_LHTTS, 4, REGID_ProxyServerTechIndex, &index));
  EXPECT_EQ(tech, TECHTYPE_WaveMedia);
  EXPECT_EQ(index, 0);
  // The variable starts at -1, so the 0 expected here can only come from the read.
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_LHTTS, 4, REGID_AudioFormatCoding, &coding));
  EXPECT_EQ(coding, 0) << "no audio format for a wave device";
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_LHTTS, 3, REGID_AudioFormatCoding, &coding));
  EXPECT_EQ(coding, CODING_Mulaw);
  int port = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_LHTTS, REGID_LHTtsPort, &port));
  // The ini of this test has no section for the engine, so this is the port used when none is
  // configured.
  EXPECT_EQ(port, 6666);
}

TEST_F(LHTtsScan, ServerSettingsComeFromTheIni) {
  // Port -1 is the way to leave the port out, as only values from 0 up are stored.
  Scan("[LHRealSpeak]\nIPAddress=10.1.2.3\nPort=-1\nServiceName=tts\nEnginePath=/opt/lh\n", 1, 0);
  char text[64] = {};
  int needed = 0, port = 0;
  ASSERT_TRUE(profile.GetTechStr(TECHTYPE_LHTTS, REGID_LHTtsIPAddress, text, sizeof text, &needed));
  EXPECT_STREQ(text, "10.1.2.3");
  ASSERT_TRUE(profile.GetTechStr(TECHTYPE_LHTTS, REGID_LHTtsLibLocation, text, sizeof text, &needed));
  EXPECT_STREQ(text, "/opt/lh");
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_LHTTS, REGID_LHTtsPort, &port));
  EXPECT_EQ(port, 0) << "a negative port is not written";
}

}  // namespace
