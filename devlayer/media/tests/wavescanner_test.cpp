// The wave scanner: devices from Velim.INI [WaveScanner] entries or from the
// wave interface's device counts, and the entries it refuses.
#include <string>

#include "../../core/tests/layer_env.h"
#include "velim/wavescanner.h"

namespace {

class WaveScannerTest : public LayerEnv {
 protected:
  // The base class sets up its environment first; the profile is created on top of it.
  void SetUp() override {
    LayerEnv::SetUp();
    ASSERT_TRUE(profile.Create());
  }

  int Count() {
    int n = -1;
    EXPECT_TRUE(profile.GetTechInt(TECHTYPE_WaveMedia, REGID_DevCount, &n));
    return n;
  }

  std::string Str(int index, REGID id) {
    char text[160] = {};
    int needed = 0;
    EXPECT_TRUE(profile.GetDevStr(TECHTYPE_WaveMedia, index, id, text, sizeof text, &needed));
    return text;
  }

  // Asks whether the id exists before reading it, so a missing id gives false without failing the
  // test and leaves *value alone. A failing existence query does fail the test.
  bool HasInt(int index, REGID id, int* value) {
    bool exists = false;
    EXPECT_TRUE(profile.DevIdExists(TECHTYPE_WaveMedia, index, id, &exists));
    return exists && profile.GetDevInt(TECHTYPE_WaveMedia, index, id, value);
  }

  CTechProfile profile;
  CWaveScanner scanner;
};

TEST_F(WaveScannerTest, EntriesDescribeTheDevicesTheyName) {
  // Of the five entries three become devices. ID1 names neither an input nor an output and is
  // passed over, so ID2 becomes device 1 and ID3 device 2. ID4 is missing, which ends the list
  // before ID5. Blanks around a value and the case of "None" don't matter.
  WriteIni("[VelimClients]\nvelimclient_errs.dll\n[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\n"
           "[WaveScanner]\nWaveDeviceID0=0, None\nWaveDeviceID1=None,none\nWaveDeviceID2= None,0\n"
           "WaveDeviceID3=0,0\nWaveDeviceID5=0,0\n");
  ASSERT_TRUE(scanner.Scan(profile));
  ASSERT_EQ(Count(), 3);
  struct Case {
    // -2 stands for a direction the entry leaves out; the test then expects the id to be absent
    // from the profile, not stored as -2.
    int in, out;
    const char* name;
    const char* description;
  } cases[] = {
      {0, -2, "Wave0", "IN=\"Wave file\" / OUT=\"No Wave Out Device\""},
      {-2, 0, "Wave0", "IN=\"No Wave In Device\" / OUT=\"Wave file\""},
      {0, 0, "Wave0", "IN=\"Wave file\" / OUT=\"Wave file\""},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    int id = 0;
    EXPECT_EQ(HasInt(i, REGID_WaveInId, &id), c.in != -2);
    if (c.in != -2) {
      EXPECT_EQ(id, c.in);
    }
    EXPECT_EQ(HasInt(i, REGID_WaveOutId, &id), c.out != -2);
    if (c.out != -2) {
      EXPECT_EQ(id, c.out);
    }
    EXPECT_EQ(Str(i, REGID_DevName), c.name);
    EXPECT_EQ(Str(i, REGID_Description), c.description);
  }
}

TEST_F(WaveScannerTest, BadEntriesAreReported) {
  struct Case {
    const char* entry;
    int code;
    const char* text;
  } cases[] = {
      {"0 1", 4, "Comma is missing from \"WaveDeviceID0\" entry in [WaveScanner] section of the Velim.INI file."},
      {"0,one", 3, "\"one\" is not a valid [WaveScanner] entry in the Velim.INI file."},
      {"-1,0", 3, "\"-1\" is not a valid [WaveScanner] entry in the Velim.INI file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    WriteIni(std::string("[VelimClients]\nvelimclient_errs.dll\n[WaveDevice]\nBackend=file\n[WaveScanner]\n"
                         "WaveDeviceID0=") + c.entry + "\n");
    ASSERT_TRUE(profile.Create());
    // The result of the scan is left open here: what counts is the error it records and that no
    // device comes of it.
    scanner.Scan(profile);
    EXPECT_EQ(LastError(), FileToHelpIndex("WaveMediaScanner", c.code)) << LastText();
    EXPECT_NE(LastText().find(c.text), std::string::npos) << LastText();
    int n = 0;
    // A count that was not written and a count of 0 both mean that there is no device.
    EXPECT_TRUE(!profile.GetTechInt(TECHTYPE_WaveMedia, REGID_DevCount, &n) || n == 0);
  }
}

TEST_F(WaveScannerTest, WithoutEntriesEachWaveDeviceIsOne) {
  struct Case {
    const char* backend;
    int devices;
  } cases[] = {{"file", 1}, {"oss", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backend);
    WriteIni(std::string("[VelimClients]\nvelimclient_errs.dll\n[WaveDevice]\nBackend=") + c.backend + "\n");
    ASSERT_TRUE(profile.Create());
    ASSERT_TRUE(scanner.Scan(profile));
    int n = 0;
    // The count may be missing just where no device is expected; n then keeps its 0 and the
    // comparison below still holds.
    EXPECT_TRUE(profile.GetTechInt(TECHTYPE_WaveMedia, REGID_DevCount, &n) || c.devices == 0);
    EXPECT_EQ(n, c.devices);
    if (c.devices) {
      EXPECT_EQ(Str(0, REGID_Description), "IN=\"Wave file\" / OUT=\"Wave file\"");
    }
  }
}

}  // namespace
