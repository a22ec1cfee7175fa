// Shared by the speech-interface scanner tests: a scan after two voice
// channels and one wave device, and the scanned technology's profile
// entries as text, one "path = value" line each.
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "../../../core/tests/layer_env.h"
#include "../../../core/tests/scan_fakes.h"
#include "velim/enum_names.h"
#include "velim/profileentry.h"

namespace ttstest {

class SpeechScanFixture : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    CScanMgr::Reset();
  }
  void TearDown() override {
    CScanMgr::Reset();
    LayerEnv::TearDown();
  }

  // Runs the media scanners, then 'speech'.
  bool ScanAfterMedia(CTechScanner& speech) {
    static scantest::FakeScanner channels(TECHTYPE_R4DxMedia, RESTYPE_Media, 2);
    static scantest::FakeScanner wave(TECHTYPE_WaveMedia, RESTYPE_Media, 1);
    return CScanMgr::RegisterScanner(channels, monitor) && CScanMgr::RegisterScanner(wave, monitor) &&
           CScanMgr::RegisterScanner(speech, monitor) && CScanMgr::Scan(profile, monitor);
  }

  // The entries under Techs\<tech>, in profile order.
  std::string Dump(TECHTYPE tech) {
    Lines() = {};
    Tech() = tech;
    EXPECT_TRUE(profile.Traverse(&Collect));
    return Lines().str();
  }

  // The golden text; what was found goes beside the test's build folder as
  // <name>.actual whenever it differs, for a look at the difference.
  static void ExpectGolden(const std::string& found, const std::string& name) {
    std::ifstream in(std::string(std::getenv("QEL_TEST_SOURCE_DIR")) + "/tests/data/" + name);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_TRUE(found == golden.str()) << "see " << name << ".actual";
    if (found != golden.str()) std::ofstream(name + ".actual") << found;
  }

  scantest::RecordingScanMonitor monitor;
  CTechProfile profile;

 private:
  static std::ostringstream& Lines() {
    static std::ostringstream lines;
    return lines;
  }
  static TECHTYPE& Tech() {
    static TECHTYPE tech;
    return tech;
  }
  static std::string Element(int e) {
    if (e & ProfileNumber(0)) return "#" + std::to_string(e & ~ProfileNumber(0));
    return RegIdToStr(static_cast<REGID>(e));
  }
  static void Collect(CProfile&, int* const path, int depth) {
    if (depth < 3 || path[0] != REGID_Techs || path[1] != ProfileNumber(Tech())) return;
    CProfile p;
    std::string key;
    for (int i = 2; i < depth; ++i) key += (i > 2 ? "\\" : "") + Element(path[i]);
    p.Cd(path, depth - 1);
    REGTYPE type{};
    p.GetType(path[depth - 1], &type);
    if (type == REGTYPE_Str) {
      char text[600] = {};
      int needed = 0;
      p.GetStr(path[depth - 1], text, sizeof text, &needed);
      Lines() << key << " = \"" << text << "\"\n";
    } else {
      int v = 0;
      p.GetInt(path[depth - 1], &v);
      Lines() << key << " = " << v << "\n";
    }
  }
};

}  // namespace ttstest
