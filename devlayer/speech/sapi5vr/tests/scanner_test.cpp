// The recogniser scanner: the installed recogniser, the grammar files and
// tunings, and one device per voice channel that can serve it, compared with
// the expected profile text.
#include <fstream>
#include <sstream>

#include "../../../core/tests/layer_env.h"
#include "velim/enum_names.h"
#include "velim/sapi5vrscanner.h"

namespace {

// Must equal the scanner's constant of the same name, as it tells list indexes from REGIDs in a
// path.
constexpr int kIndexBit = static_cast<int>(0x80000000u);

// DumpEntry has no parameter for its output, so it writes through this pointer, which Scan sets
// just for the time of the traversal.
std::string* g_dump = nullptr;

// One line per entry of the recogniser technology: the path by names, the value.
void DumpEntry(CProfile& profile, int* const path, int depth) {
  // The technology is the second element of a path. Its top bit is masked off before the
  // comparison, and entries of other technologies are skipped.
  if (depth < 2 || (path[1] & ~kIndexBit) != TECHTYPE_Sapi5VR) return;
  std::string line;
  for (int i = 0; i < depth; ++i) {
    if (i) line += "\\";
    // An index is printed without its marker, so 0x80000001 appears as 1; other elements appear by
    // name.
    if (path[i] & kIndexBit) line += std::to_string(path[i] & ~kIndexBit);
    else line += StripPrefix(RegIdToStr(static_cast<REGID>(path[i])));
  }
  const int id = path[depth - 1];
  REGTYPE type = REGTYPE_Undefined;
  // Values are read by id from the current position, so the profile is moved to the parent by
  // leaving off the last element. An entry of another type is printed as a bare path.
  profile.Cd(path, depth - 1);
  profile.GetType(id, &type);
  if (type == REGTYPE_Int) {
    int v = 0;
    profile.GetInt(id, &v);
    line += " = " + std::to_string(v);
  } else if (type == REGTYPE_Str) {
    char text[512] = {};
    int needed = 0;
    profile.GetStr(id, text, sizeof text, &needed);
    line += " = \"" + std::string(text) + "\"";
  } else if (type == REGTYPE_Bool) {
    bool v = false;
    profile.GetBool(id, &v);
    line += v ? " = true" : " = false";
  }
  *g_dump += line + "\n";
}

class Sapi5VRScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    ASSERT_TRUE(profile.Create());
  }

  // Voice channels, with barge-in where the text has a 1.
  void Channels(const std::string& bargeIn) {
    // One character stands for one channel: "0101" makes four, with barge-in on channels 1 and 3.
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, static_cast<int>(bargeIn.size())));
    for (size_t i = 0; i < bargeIn.size(); ++i)
      ASSERT_TRUE(profile.SetDevBool(TECHTYPE_R4DxMedia, static_cast<int>(i), REGID_R4DxSupportsBargeIn,
                                     bargeIn[i] == '1'));
  }

  // Writes the settings before the scan runs, then returns the recogniser's part of the profile as
  // text.
  std::string Scan(const std::string& ini) {
    WriteIni("[VelimClients]\nvelimclient_errs.dll\n[Profile]\nPath=Profile\n" + ini);
    CSapi5VRScanner scanner;
    EXPECT_TRUE(scanner.Scan(profile));
    std::string dump;
    g_dump = &dump;
    profile.Traverse(&DumpEntry);
    g_dump = nullptr;
    return dump;
  }

  // Picks the proxy index and duplex lines and keeps what follows the last " = ", three characters
  // on. Strings keep their quotes, so a device reads as 1 "Full".
  std::string Devices(const std::string& dump) {
    std::string out;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
      if (line.find("Sapi5VRDuplex") != std::string::npos || line.find("ProxyServerTechIndex") != std::string::npos)
        out += line.substr(line.rfind(" = ") + 3) + " ";
    return out;
  }

  CTechProfile profile;
};

TEST_F(Sapi5VRScan, ChannelsWithBargeInGetDevicesAsTheGoldenProfile) {
  Channels("0101");
  const std::string dump = Scan("[Sapi5VR]\nDefaultGrammarPath=/srv/grammars\n");
  std::ifstream golden(std::string(std::getenv("QEL_TEST_SOURCE_DIR")) + "/tests/golden/sapi5vr_scan.txt");
  ASSERT_TRUE(golden.good());
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(dump, expected.str());
}

TEST_F(Sapi5VRScan, MediaSupportDecidesWhichChannelsServe) {
  // The cases show that ALL is matched regardless of case, and that an unknown word acts like no
  // setting: of "1000", only channel 0 serves.
  struct Case {
    const char* ini;
    const char* bargeIn;
    const char* devices;  // per device: proxy channel, then duplex
  } cases[] = {
      {"", "0101", "1 \"Full\" 3 \"Full\" "},
      {"[Sapi5VR]\nMediaSupport=ALL\n", "0101", "0 \"Half\" 1 \"Full\" 2 \"Half\" 3 \"Full\" "},
      {"[Sapi5VR]\nMediaSupport=some\n", "1000", "0 \"Full\" "},
  };
  for (const Case& c : cases) {
    // Each case from a fresh profile.
    TearDown();
    SetUp();
    Channels(c.bargeIn);
    EXPECT_EQ(Devices(Scan(c.ini)), c.devices) << c.ini << c.bargeIn;
  }
}

TEST_F(Sapi5VRScan, NoFittingChannelWritesNoGrammars) {
  Channels("00");
  const int warnings = probe_->warnings;
  const std::string dump = Scan("");
  // The grammar entries have Resource in their names, so none in the dump means that the common
  // entries weren't written. The recogniser count is still there, because it is stored before the
  // channels are looked at.
  EXPECT_EQ(dump.find("Resource"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Sapi5VRRecognizerCount = 1"), std::string::npos) << dump;
  EXPECT_EQ(probe_->warnings, warnings + 1);
  EXPECT_NE(LastText().find("No Sapi5VR Resources found"), std::string::npos) << LastText();
}

}  // namespace
