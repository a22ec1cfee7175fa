// The SpeechWorks scanner: a device per voice channel and the auto-open
// loads Velim.INI lists.
#include <cstdlib>

#include "../../../core/tests/layer_env.h"
#include "../../osr/tests/profile_dump.h"
#include "velim/swvrscanner.h"

namespace {

// Gives each test a fresh profile and a library search path that starts with the build's own
// lib/qel folder. QEL_BUILD_DIR and QEL_TEST_LIBS must both be set, because a null from getenv
// cannot be made into a string.
class SpeechWorksScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    ASSERT_TRUE(profile.Create());
    setenv("QEL_LIBPATH", (std::string(std::getenv("QEL_BUILD_DIR")) + "/lib/qel:" + std::getenv("QEL_TEST_LIBS")).c_str(),
           1);
  }
  CTechProfile profile;
};

TEST_F(SpeechWorksScan, EveryChannelGetsADeviceAndTheListedLoads) {
  WriteIni("[VelimClients]\nvelimclient_errs.dll\n[Profile]\nPath=Profile\n[SpeechWorks]\nService1=STANDARD;Standard.cfg\n"
           "Service3=BANK;bank.cfg\nDialog1=order;STANDARD;Standard_ALTdmDigits\nVocabulary1=cities;/srv/cities.txt\n");
  // The middle channel differs from its neighbours, so a count of 3 shows that neither kind is
  // skipped.
  ASSERT_TRUE(scantest::Channels(profile, "010"));
  CSwVrScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile));
  int count = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_SWVR, REGID_DevCount, &count));
  EXPECT_EQ(count, 3) << "with barge-in or without";
  const std::string dump = scantest::ProfileDump::Of(profile, TECHTYPE_SWVR);
  size_t services = 0;
  // The quotes are part of the search text, so just the whole value matches, and resuming at at +
  // 1 counts each occurrence once.
  for (size_t at = dump.find("\"STANDARD;Standard.cfg\""); at != std::string::npos;
       at = dump.find("\"STANDARD;Standard.cfg\"", at + 1))
    ++services;
  EXPECT_EQ(services, 3u) << "one service load per device\n" << dump;
  // Numbered entries are read up to the first gap: Service1 is there and Service2 is not, so
  // Service3 must not appear.
  EXPECT_EQ(dump.find("BANK"), std::string::npos) << "Service3 lies beyond the empty Service2\n" << dump;
  for (const char* line : {"Devs\\2\\DevName = \"SpeechWorks2\"", "SwVrTimeDialog = \"Standard_ALTdmTimeOfDay\"",
                           "\"order;STANDARD;Standard_ALTdmDigits\"", "\"cities;/srv/cities.txt\""})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

}  // namespace
