// Technology scanners: the listen and routing entries they write, one
// technology's scan, and the enumerator walk of the board scanners.
#include <cstdio>
#include <cstring>
#include <functional>

#include "layer_env.h"
#include "velim/enum_names.h"
#include "velim/scanmgr.h"

namespace {

// Checks what technology scanners store in a device profile. The static CTechScanner writers are
// run from a table and their entries read back by id, including the refusal of unknown resource
// types. A full scan is then driven through a fake three-channel enumerator, where Scan calls
// DoScan, DoScan walks the enumerator, and the profile must end up with one entry per channel.
// Each test starts from a newly created profile.
class TechScannerTest : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    ASSERT_TRUE(profile.Create());
  }
  // A failed read is reported but does not end the test, so the caller still gets a value to
  // compare.
  int DevInt(REGID id, int index = 0) {
    int v = -1;
    EXPECT_TRUE(profile.GetDevInt(TECHTYPE_WaveMedia, index, id, &v));
    return v;
  }
  bool Has(REGID id) {
    bool e = false;
    EXPECT_TRUE(profile.DevIdExists(TECHTYPE_WaveMedia, 0, id, &e));
    return e;
  }
  CTechProfile profile;
};

// One row of the writer table: a call that writes to the given profile, and the entries that must
// be there afterwards. Entries not listed are not checked.
struct WriterCase {
  const char* what;
  std::function<bool(CTechProfile&)> write;
  std::vector<std::pair<REGID, int>> entries;  // Bool entries read as 0 / 1
};

TEST_F(TechScannerTest, WritersFillTheDeviceEntry) {
  const TECHTYPE w = TECHTYPE_WaveMedia;
  const WriterCase cases[] = {
      {"free", [&](CTechProfile& p) { return CTechScanner::SetFreeListen(p, w, 0, LISTENBUSTYPE_SC, true); },
       {{REGID_ListenType, 1}, {REGID_ListenBusType, 2}, {REGID_UnlistenIsSupported, 1}}},
      {"fixed", [&](CTechProfile& p) { return CTechScanner::SetFixedListen(p, w, 0, TECHTYPE_R4DxMedia, 3); },
       {{REGID_ListenType, 2}, {REGID_ListenBusType, 1}, {REGID_UnlistenIsSupported, 0},
        {REGID_FixedListenTechType, TECHTYPE_R4DxMedia}, {REGID_FixedListenTechIndex, 3}}},
      {"none", [&](CTechProfile& p) { return CTechScanner::SetNoListen(p, w, 0); },
       {{REGID_ListenType, 0}, {REGID_ListenBusType, 1}, {REGID_UnlistenIsSupported, 0}}},
      {"virtual", [&](CTechProfile& p) { return CTechScanner::SetVirtualListen(p, w, 0); },
       {{REGID_ListenType, 1}, {REGID_ListenBusType, 1}, {REGID_UnlistenIsSupported, 0}}},
      {"proxy", [&](CTechProfile& p) { return CTechScanner::SetProxyServer(p, w, 0, TECHTYPE_R4DxMedia, 5); },
       {{REGID_ProxyServerTechType, TECHTYPE_R4DxMedia}, {REGID_ProxyServerTechIndex, 5}}},
      {"slot", [&](CTechProfile& p) { return CTechScanner::SetScBusTimeSlot(p, w, 0, 77); },
       {{REGID_ScBusTransmitSlot, 77}}},
      {"restricted VR",
       [&](CTechProfile& p) { return CTechScanner::SetRestrictedListen(p, w, 0, RESTYPE_VR, TECHTYPE_SWVR, 1); },
       {{REGID_RestrictListenVrTechType, TECHTYPE_SWVR}, {REGID_RestrictListenVrTechIndex, 1},
        {REGID_RoutingRestrictionsDisabled, 0}}},
      {"restricted conference",
       [&](CTechProfile& p) { return CTechScanner::SetRestrictedListen(p, w, 0, RESTYPE_Conf, TECHTYPE_R4MsConf, 2); },
       {{REGID_RestrictListenConfTechType, TECHTYPE_R4MsConf}, {REGID_RestrictListenConfTechIndex, 2}}},
      {"can listen to TTS",
       [&](CTechProfile& p) { return CTechScanner::SetCanListenTo(p, w, 0, RESTYPE_TTS, TECHTYPE_NuTTS, 4); },
       {{REGID_CanListenToTtsTechType, TECHTYPE_NuTTS}, {REGID_CanListenToTtsTechIndex, 4}}},
      {"can listen to trunk",
       [&](CTechProfile& p) { return CTechScanner::SetCanListenTo(p, w, 0, RESTYPE_Trunk, TECHTYPE_SimTrunk, 0); },
       {{REGID_CanListenToTrunkTechType, TECHTYPE_SimTrunk}, {REGID_CanListenToTrunkTechIndex, 0}}},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Several rows check the same ids, such as REGID_ListenType, so the profile is created anew
    // for each row and an earlier row's value cannot satisfy a later one.
    ASSERT_TRUE(profile.Create());
    ASSERT_TRUE(c.write(profile));
    for (auto [id, value] : c.entries) {
      REGTYPE type;
      // GetType takes only an id, so CdDev must first move to the device entry. The type then
      // picks the getter, because one table holds both Bool and integer entries.
      ASSERT_TRUE(profile.CdDev(w, 0) && profile.GetType(id, &type));
      int got = -1;
      if (type == REGTYPE_Bool) {
        bool b = false;
        ASSERT_TRUE(profile.GetDevBool(w, 0, id, &b));
        // A Bool becomes 0 or 1 here, so it can be compared with the table's int: the "free" row
        // expects UnlistenIsSupported to read as 1.
        got = b;
      } else {
        got = DevInt(id);
      }
      EXPECT_EQ(got, value) << RegIdToStr(id);
    }
  }
  EXPECT_EQ(Errors(), 0) << LastText();
}

TEST_F(TechScannerTest, UnknownResourceTypeWritesNothing) {
  EXPECT_FALSE(CTechScanner::SetRestrictedListen(profile, TECHTYPE_WaveMedia, 0, RESTYPE_Undefined,
                                                 TECHTYPE_SWVR, 1));
  EXPECT_EQ(LastError(), 200001);
  EXPECT_STREQ(probe_->lastText, "Velim Resource Manager error:Internal error: "
                                 "TechTypeToRestrictRegid() 0 is not a known ResType");
  // The value 7 is cast in because it matches no known resource type; the message must print that
  // number and the technology's name.
  EXPECT_FALSE(CTechScanner::SetCanListenTo(profile, TECHTYPE_WaveMedia, 0, static_cast<RESTYPE>(7),
                                            TECHTYPE_SWVR, 1));
  EXPECT_EQ(LastError(), 200002);
  EXPECT_STREQ(probe_->lastText, "Velim Resource Manager error:Internal error: "
                                 "TechTypeToCanListenToRegid() 7 is not a known ResType "
                                 "(Tech=TECHTYPE_WaveMedia)");
  // An accepted SetRestrictedListen also writes this entry, as the "restricted VR" row shows, so
  // its absence means the refused call stopped before writing it.
  EXPECT_FALSE(Has(REGID_RoutingRestrictionsDisabled));
}

// Three channels on one board; records the walk.
class FakeEnumerator : public CDeviceEnumerator {
 public:
  FakeEnumerator() : CDeviceEnumerator(TECHTYPE_WaveMedia, RESTYPE_Media) {}
  // The size needed counts the terminator, which snprintf leaves out: "WaveB1C1" has 8 characters
  // and needs 9.
  bool GetDevName(char* b, int size, int* needed) override {
    *needed = std::snprintf(b, size, "WaveB1C%d", channel) + 1;
    return true;
  }
  bool GetDescription(char* b, int size, int* needed) override {
    *needed = std::snprintf(b, size, "Wave wavB1C%d", channel) + 1;
    return true;
  }
  // Channel 0 stands before the first device, so the next FindNext lands on channel 1.
  bool Reset() override {
    ++resets;
    channel = 0;
    return true;
  }
  // The channel advances before the test, so three calls find channels 1 to 3 and the fourth, at
  // 4, ends the walk.
  bool FindNext(bool* found) override {
    *found = ++channel <= 3;
    return true;
  }
  // Stores the channel, which counts from 1, under the current index, which counts from 0, so the
  // two differ by one in the profile.
  bool WriteDevEntries(CTechProfile& p) override {
    return p.SetDevInt(GetTechType(), GetCurrentIndex(), REGID_SubDevIndex, channel);
  }
  bool CloseCurrent() override {
    ++closes;
    return true;
  }
  int channel = 0, resets = 0, closes = 0;
};

// A minimal scanner whose DoScan is the usual enumerator loop; walker and postScans are public so
// the test can read the call counts after the scan.
class EnumeratingScanner : public CTechScanner {
 public:
  RESTYPE GetResType() override { return RESTYPE_Media; }
  TECHTYPE GetTechType() override { return TECHTYPE_WaveMedia; }
  // Each pass writes the current device, advances, and only then counts it, so after a failure the
  // count covers completed devices only. Next is called once before the loop and again at the end
  // of each pass. With three channels the loop runs three times and the count ends at 3.
  bool DoScan(int first, int* count) override {
    *count = 0;
    bool found = false;
    if (!walker.Next(&found)) return false;
    while (found) {
      if (!walker.WriteDevInfo(*m_pProfile, first) || !walker.Advance()) return false;
      ++*count;
      if (!walker.Next(&found)) return false;
    }
    return true;
  }
  bool DoPostScan() override {
    ++postScans;
    return true;
  }
  FakeEnumerator walker;
  int postScans = 0;
};

TEST_F(TechScannerTest, EnumeratorWalkWritesOneEntryPerDevice) {
  EnumeratingScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile));
  EXPECT_EQ(scanner.walker.resets, 1);
  // Three closes match the three devices found; the fourth, unsuccessful find adds none.
  EXPECT_EQ(scanner.walker.closes, 3);
  EXPECT_EQ(scanner.postScans, 1);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    char text[128];
    int needed = 0;
    ASSERT_TRUE(profile.GetDevStr(TECHTYPE_WaveMedia, i, REGID_DevName, text, sizeof text, &needed));
    // Index i holds channel i + 1, so the entry at index 0 is "WaveB1C1".
    EXPECT_EQ(std::string(text), "WaveB1C" + std::to_string(i + 1));
    ASSERT_TRUE(profile.GetDevStr(TECHTYPE_WaveMedia, i, REGID_Description, text, sizeof text, &needed));
    EXPECT_EQ(std::string(text), "Wave wavB1C" + std::to_string(i + 1));
    EXPECT_EQ(DevInt(REGID_SubDevIndex, i), i + 1);
  }
  // Neither the fake enumerator nor the scanner class above writes these technology-wide values;
  // they must be in place once Scan returns.
  int n = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_WaveMedia, REGID_DevCount, &n));
  EXPECT_EQ(n, 3);
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_WaveMedia, REGID_TechType, &n));
  EXPECT_EQ(n, TECHTYPE_WaveMedia);
}

}  // namespace
