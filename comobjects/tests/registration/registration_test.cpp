// Each object library's self-registration: the ProgIDs of every pair with
// their descriptions and CurVer, and the class key a container reads (its
// default, ProgID, VersionIndependentProgID, threading model, the control
// keys and the type library).
#include "com/classreg.h"
#include "platform/error.h"
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// A versioned ProgID and the version-independent one whose CurVer must name it.
struct Pair {
  std::string versioned, independent;
};

// What one library must register. The two texts hold for all of its pairs, while classDefault is
// the class key's own default: a versioned ProgID for the Halvern objects, the class description
// for the others.
struct ObjectCase {
  const char* libraryVariable;
  std::vector<Pair> pairs;             // the class's own pair first
  std::string versionedText, independentText;
  std::string classDefault;
};

// The first name comes without a version and gets ".9.2"; the other two carry theirs, and their
// independent names stop at the first dot. "AsrObj", "AsrObj.8.3" and "MatchZent.8.2" give
// Halvern.AsrObj.9.2 with Halvern.AsrObj, Bastow.AsrObj.8.3 with Bastow.AsrObj, and
// Tarnwick.MatchZent.8.2 with Tarnwick.MatchZent.
std::vector<Pair> ThreePairs(const std::string& halvern, const std::string& bastow, const std::string& tarnwick) {
  return {{"Halvern." + halvern + ".9.2", "Halvern." + halvern},
          {"Bastow." + bastow, "Bastow." + bastow.substr(0, bastow.find('.'))},
          {"Tarnwick." + tarnwick, "Tarnwick." + tarnwick.substr(0, tarnwick.find('.'))}};
}

// An empty name reads the key's default value. A missing value comes back as a text with its key
// in it, so the failure shows which key was absent and two different missing keys do not compare
// equal.
std::string Value(const std::string& key, const std::string& name = "") {
  std::string out;
  return plat::RegGetString(HKEY_CLASSES_ROOT, key, name, out) ? out : "(missing " + key + ")";
}

// For keys whose presence alone matters, whether or not they hold a value.
bool KeyExists(const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

class Registration : public ::testing::Test {
 protected:
  // The registry and runtime files go to a folder of the suite's own,
  // removed with everything in it when the suite ends.
  static void SetUpTestSuite() {
    char dir[] = "/tmp/qel-registration-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    made_ = dir;
    // Both variables are set before the first library is registered, so that its entries land in
    // this folder.
    setenv("QEL_WINDIR", dir, 1);
    setenv("QEL_RUNDIR", dir, 1);
  }
  static void TearDownTestSuite() {
    // Empty when mkdtemp failed, and then there is nothing to remove.
    if (made_.empty()) return;
    std::error_code ignored;
    // With an error code remove_all does not throw on a file system error, so a leftover file does
    // not fail the suite.
    std::filesystem::remove_all(made_, ignored);
    made_.clear();
  }
  static inline std::string made_;
};

TEST_F(Registration, EveryObjectHasTheKeysItsContainersRead) {
  // The trade mark sign is not ASCII, so the descriptions also check that such text comes back
  // from the registry unchanged.
  const std::string voice = "Halvern Velim\u2122 WYX ", phone = "Halvern Velim\u2122 Simulated Phone Object";
  const ObjectCase cases[] = {
      {"QEL_LIB_VOICEOBJ", ThreePairs("VoiceObj", "VoiceObj.8.3", "VoiceZent.8.2"), voice + "Voice Object v9.2",
       voice + "Voice Object", "Halvern.VoiceObj.9.2"},
      {"QEL_LIB_CONFOBJ", ThreePairs("ConfObj", "ConfObj.8.3", "ConfZent.8.2"), voice + "Conference Object v9.2",
       voice + "Conference Object", "Halvern.ConfObj.9.2"},
      {"QEL_LIB_ASROBJ", ThreePairs("AsrObj", "AsrObj.8.3", "MatchZent.8.2"), voice + "ASR Object v9.2",
       voice + "ASR Object", "Halvern.AsrObj.9.2"},
      {"QEL_LIB_TTSOBJ", ThreePairs("TtsObj", "TtsObj.8.3", "ChatterZent.8.2"), voice + "TTS Object v9.2",
       voice + "TTS Object", "Halvern.TtsObj.9.2"},
      {"QEL_LIB_FAXOBJ", ThreePairs("FaxObj", "FaxObj.8.3", "FaxZent.8.2"), voice + "Fax Object v9.2",
       voice + "Fax Object", "Halvern.FaxObj.9.2"},
      {"QEL_LIB_ICROBJ", {{"Halvern.IcrObj.9.2", "Halvern.IcrObj"}}, voice + "ICR Object v9.2", voice + "ICR Object",
       "Halvern.IcrObj.9.2"},
      {"QEL_LIB_SIMBACK", ThreePairs("SimBack", "SimBack.2.0", "SimBack.2.0"), phone + " v9.2", phone,
       "Halvern.SimBack.9.2"},
      {"QEL_LIB_WAVEFILEOBJ", {{"WaveFile.WaveFile.1", "WaveFile.WaveFile"}}, "WaveFile Class", "WaveFile Class",
       "WaveFile Class"},
      {"QEL_LIB_WAVEDEVOBJ", {{"WaveDev.WaveDev.1", "WaveDev.WaveDev"}}, "WaveDev Class", "WaveDev Class",
       "WaveDev Class"},
      {"QEL_LIB_SOUNDCVTOBJ", {{"SndCvt.SndCvt.1", "SndCvt.SndCvt"}}, "SndCvt Class", "SndCvt Class", "SndCvt Class"},
      {"QEL_LIB_PROMPTCTL", {{"IPF.IPF.1", "IPF.IPF"}}, "IPF Class", "IPF Class", "IPF Class"},
  };
  for (const ObjectCase& c : cases) {
    // Adds the variable's name to each failure below, since all libraries run through the same
    // checks.
    SCOPED_TRACE(c.libraryVariable);
    const char* path = getenv(c.libraryVariable);
    ASSERT_NE(path, nullptr);
    // The absolute path is what InprocServer32 and ToolboxBitmap32 are compared with further down,
    // so the resolved name is registered rather than the one from the environment.
    char module[PATH_MAX];
    ASSERT_NE(realpath(path, module), nullptr) << path;
    ASSERT_EQ(com::RegisterServerLibrary(module), S_OK) << module;

    // The class id under the first pair is the reference: the other ProgIDs must lead to the same
    // class, and the class key is looked up by it. If it is missing, the class key checks fail
    // too.
    const std::string clsid = Value(c.pairs.front().versioned + "\\CLSID");
    for (const Pair& p : c.pairs) {
      EXPECT_EQ(Value(p.versioned), c.versionedText) << p.versioned;
      EXPECT_EQ(Value(p.versioned + "\\CLSID"), clsid) << p.versioned;
      EXPECT_EQ(Value(p.independent), c.independentText) << p.independent;
      EXPECT_EQ(Value(p.independent + "\\CLSID"), clsid) << p.independent;
      EXPECT_EQ(Value(p.independent + "\\CurVer"), p.versioned) << p.independent;
    }
    const std::string key = "CLSID\\" + clsid;
    EXPECT_EQ(Value(key), c.classDefault);
    EXPECT_EQ(Value(key + "\\ProgID"), c.pairs.front().versioned);
    EXPECT_EQ(Value(key + "\\VersionIndependentProgID"), c.pairs.front().independent);
    EXPECT_EQ(Value(key + "\\InprocServer32"), module);
    EXPECT_EQ(Value(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    for (const char* flag : {"Programmable", "Control", "Insertable"}) EXPECT_TRUE(KeyExists(key + "\\" + flag)) << flag;
    // The library's path and the number of the bitmap resource in it.
    EXPECT_EQ(Value(key + "\\ToolboxBitmap32"), std::string(module) + ", 1");
    EXPECT_EQ(Value(key + "\\MiscStatus"), "0");
    // Subkey 1 stands for the content aspect and overrides the default of 0 above. The OLEMISC
    // flags are stored as decimal text: 132497 is 0x20591.
    EXPECT_EQ(Value(key + "\\MiscStatus\\1"), "132497");
    EXPECT_TRUE(KeyExists(key + "\\TypeLib"));
    EXPECT_EQ(Value(key + "\\Version"), "1.0");
  }
}

}  // namespace
