// The OSR scanner: no devices when the engine libraries do not load, and
// one device per barge-in channel with the technology's defaults when the
// simulated engines do.
#include <cstdlib>

#include "../../../core/tests/layer_env.h"
#include "../../../core/tests/test_support.h"
#include "profile_dump.h"
#include "velim/osrvrscanner.h"

namespace {

// Scans a profile of eight voice channels for recogniser devices and compares the entries written
// with what the channels call for. SetUp creates the profile, and Scan then sets the library path,
// runs a scanner and returns the device count and the technology's entries as text. The tests
// differ only in which directory comes first on that path.
class OsrScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    ASSERT_TRUE(profile.Create());
    // The ones stand at positions 2, 3 and 6, which are the channel indexes the device entries
    // must name.
    ASSERT_TRUE(scantest::Channels(profile, "00110010"));
    engines = std::string(std::getenv("QEL_BUILD_DIR")) + "/lib/qel";
  }

  std::string Scan(const std::string& libraryPath, int* count) {
    // The path is set before the scanner exists and replaces any earlier value. Both QEL variables
    // must be present in the environment.
    setenv("QEL_LIBPATH", (libraryPath + ":" + std::getenv("QEL_TEST_LIBS")).c_str(), 1);
    COsrVrScanner scanner;
    EXPECT_TRUE(scanner.Scan(profile));
    *count = 0;
    profile.GetTechInt(TECHTYPE_OsrVR, REGID_DevCount, count);
    return scantest::ProfileDump::Of(profile, TECHTYPE_OsrVR);
  }

  CTechProfile profile;
  std::string engines;
};

TEST_F(OsrScan, WithoutTheEnginesNothingIsWritten) {
  int count = -1;
  const std::string refusing = scantest::RefusingDirectory(velimtest::MakeTempDir("noengine"));
  // The refusing directory precedes the real one, so its files are found first.
  const std::string dump = Scan(refusing + ":" + engines, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(dump, "");
  EXPECT_NE(LastText().find("SWIrecInit failed with status SWIrec_ERROR_GENERIC_ERROR"), std::string::npos)
      << LastText();
}

TEST_F(OsrScan, BargeInChannelsGetDevicesInOrder) {
  int count = -1;
  const std::string dump = Scan(engines, &count);
  // One device for each 1 in "00110010"; channels 2, 3 and 6 become devices 0, 1 and 2.
  EXPECT_EQ(count, 3);
  for (const char* line : {"Devs\\0\\DevName = \"Osr0\"", "Devs\\1\\DevName = \"Osr1\"", "Devs\\2\\DevName = \"Osr2\"",
                           "Devs\\0\\ProxyServerTechIndex = 2", "Devs\\1\\ProxyServerTechIndex = 3",
                           "Devs\\2\\ProxyServerTechIndex = 6", "Devs\\1\\Description = \"Open Speech Recognizer VR 1\"",
                           "OsrDigitGrammar = \"builtin:grammar/digits?maxlength=1\"", "OsrAudioFormat = \"muLaw\"",
                           "OsrWordSpotGrammarWeight = 1000"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
  // A second scan probes the libraries again (the first released them).
  int again = -1;
  Scan(engines, &again);
  EXPECT_EQ(again, 3);
}

}  // namespace
