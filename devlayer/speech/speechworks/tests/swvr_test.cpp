// The SpeechWorks recogniser over the simulated dialog modules, its profile
// written by its own scanner; the scanner's auto-open loads; the splits of
// its parameters.
#include <cstdlib>
#include <fstream>

#include "../../../core/tests/layer_env.h"
#include "../../../core/tests/sim_libs.h"
#include "../../../media/tests/speechdev_support.h"
#include "../../osr/tests/profile_dump.h"
#include "../src/swvr.h"
#include "sharedboard.h"
#include "sim/board.h"
#include "speech/speech_scenario.h"
#include "velim/swvrscanner.h"

namespace {

using devtest::PumpUntil;

class SpeechWorks : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\n"), "");
    SpeechSimClear();
    manager.techs[TECHTYPE_SWVR] = {RESTYPE_VR, 0, 2};
    ASSERT_TRUE(scantest::Channels(profile, "0"));
    CSwVrScanner scanner;
    ASSERT_TRUE(scanner.Scan(profile));
    ASSERT_TRUE(profile.SetDevStr(TECHTYPE_R4DxMedia, 0, REGID_DialogicDevName, "dxxxB1C1"));
  }

  void TearDown() override {
    CSharedDeviceMgr::Shutdown();
    MediaFixture::TearDown();
  }

  CSWVR* Open() {
    auto* proxy = new mediatest::FakeMedia(TECHTYPE_R4DxMedia);
    if (!proxy->Open(0, &proxyClient)) {
      delete proxy;
      return nullptr;
    }
    manager.open[{RESTYPE_Media, proxy->GetResIndex()}] = proxy;
    auto* dev = OpenDevice<CSWVR>(0);
    EXPECT_TRUE(!dev || dev->GetState() == DEVSTATE_Idle) << LastText();
    return dev;
  }

  std::string Hypothesis(CSWVR& dev) {
    int count = -1;
    EXPECT_TRUE(dev.GetHypoCount(&count));
    if (count != 1) return "(" + std::to_string(count) + " hypotheses)";
    char text[256] = {};
    int length = 0;
    EXPECT_TRUE(dev.GetHypoStr(1, text, sizeof text, &length)) << LastText();
    return text;
  }

  devtest::RecordingMonitor proxyClient;
};

TEST_F(SpeechWorks, TheDialogModuleAnswersWithTheUtterance) {
  CSWVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(dev->StartSession()) << LastText();
  SpeechSimSay("", "four two seven one", 90, "value=4271 confidence_score=873");
  ASSERT_TRUE(dev->PlayAndRecogDigits(nullptr, 1, 8, "#")) << LastText();
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 10000));
  EXPECT_EQ(Hypothesis(*dev), "4271");
  int score = 0;
  ASSERT_TRUE(dev->GetHypoScore(1, &score)) << LastText();
  EXPECT_EQ(score, 87) << "per mille, truncated";
  char literal[64] = {};
  int length = 0;
  ASSERT_TRUE(dev->GetFieldValue("literal", literal, sizeof literal, &length)) << LastText();
  EXPECT_STREQ(literal, "four two seven one");
  ASSERT_TRUE(dev->EndSession()) << LastText();
}

TEST_F(SpeechWorks, AKindWithoutADialogIsRefused) {
  ASSERT_TRUE(profile.SetTechStr(TECHTYPE_SWVR, REGID_SwVrDigitsDialog, "n/a"));
  CSWVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  EXPECT_FALSE(dev->PlayAndRecogDigits(nullptr, 1, 8, "#"));
  ExpectError("SwVr", 82, "No dialog name defined for this recognition type");
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
}

TEST_F(SpeechWorks, ParametersAddressALoadedForm) {
  CSWVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  EXPECT_FALSE(dev->SetStr(REGID_SwVrLoadService, "STANDARD"));
  ExpectError("SWVRGS", 2, "There is no ';' in the given string (STANDARD).");
  EXPECT_FALSE(dev->SetStr(REGID_SwVrLoadVocab, std::string(600, 'v').c_str()));
  ExpectError("SWVRGS", 1, "Max size = 518");
  ASSERT_TRUE(dev->SetStr(REGID_SwVrModuleFormName, "order"));
  ASSERT_TRUE(dev->SetStr(REGID_SwVrParameterId, "NoSpeechTimeout"));
  EXPECT_FALSE(dev->SetInt(REGID_SwVrSetInt, 100));
  ExpectError("SwVr", 15, "Could not get dialog handle for form order.");
  ASSERT_TRUE(dev->SetStr(REGID_SwVrLoadForm, "order;STANDARD;Standard_ALTdmDigits")) << LastText();
  ASSERT_TRUE(dev->SetInt(REGID_SwVrSetInt, 1500)) << LastText();
  int value = 0;
  ASSERT_TRUE(dev->GetInt(REGID_SwVrGetInt, &value)) << LastText();
  EXPECT_EQ(value, 1500);
}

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
  ASSERT_TRUE(scantest::Channels(profile, "010"));
  CSwVrScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile));
  int count = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_SWVR, REGID_DevCount, &count));
  EXPECT_EQ(count, 3) << "with barge-in or without";
  const std::string dump = scantest::ProfileDump::Of(profile, TECHTYPE_SWVR);
  size_t services = 0;
  for (size_t at = dump.find("\"STANDARD;Standard.cfg\""); at != std::string::npos;
       at = dump.find("\"STANDARD;Standard.cfg\"", at + 1))
    ++services;
  EXPECT_EQ(services, 3u) << "one service load per device\n" << dump;
  EXPECT_EQ(dump.find("BANK"), std::string::npos) << "Service3 lies beyond the empty Service2\n" << dump;
  for (const char* line : {"SWVR\\Resource\\2\\DevName = \"SpeechWorks2\"", "SWVR\\SwVrTimeDialog = \"Standard_ALTdmTimeOfDay\"",
                           "\"order;STANDARD;Standard_ALTdmDigits\"", "\"cities;/srv/cities.txt\""})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

}  // namespace
