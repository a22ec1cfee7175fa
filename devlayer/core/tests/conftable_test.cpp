// The conference table shared between processes through ConfTable.ini.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.h"
#include "velim/conftable.h"
#include "velim/routerinfo.h"

namespace {

std::string WinDir() { return velimtest::EnvOr("QEL_WINDIR", ""); }

std::string Crudini(const char* section, int key) { return velimtest::ConfTableEntry(WinDir(), section, key); }

// Reads the entry in a separate process. A nonzero exit is turned into text, so the failed
// comparison shows the exit code and error output.
std::string HelperRead(TECHTYPE tech, int index) {
  auto r = velimtest::RunHelper("conftable", {"read", std::to_string(tech), std::to_string(index)});
  return r.exitCode == 0 ? r.out : "exit " + std::to_string(r.exitCode) + r.err;
}

class ConfTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }
  // The client is installed once for the suite; if that gave no probe, each test stops here before
  // using it.
  void SetUp() override { ASSERT_NE(probe, nullptr); }
  static ClientProbe* probe;
};
ClientProbe* ConfTable::probe = nullptr;

// Runs first: no process of the test has used the table yet.
TEST_F(ConfTable, FirstUserEmptiesAStaleTableLaterOnesDoNot) {
  // Leaves an entry as if from an earlier run. The helper is then the first user of the table and
  // empties it, so it reads -1 instead of 99.
  velimtest::WriteFile(WinDir() + "/ConfTable.ini", "[TECHTYPE_R4DxMedia]\n5=99\n");
  EXPECT_EQ(HelperRead(TECHTYPE_R4DxMedia, 5), "slot=-1\n");

  // From here on this process uses the table, so the next helper is no longer the first user and
  // finds the 40 intact.
  ASSERT_TRUE(SaveConfTableSlot(TECHTYPE_R4DxMedia, 5, 40));
  EXPECT_EQ(HelperRead(TECHTYPE_R4DxMedia, 5), "slot=40\n") << "this process keeps the table prepared";
  ASSERT_TRUE(RemoveConfTableSlot(TECHTYPE_R4DxMedia, 5));
}

TEST_F(ConfTable, EntriesAreVisibleToOtherReadersAndRemovable) {
  struct Party {
    TECHTYPE tech;
    const char* section;
    int index;
    int slot;
  };
  // Index 1 occurs under two technologies with slots 10 and 12, which shows that an entry is
  // identified by section and index together.
  const Party parties[] = {{TECHTYPE_R4DxMedia, "TECHTYPE_R4DxMedia", 1, 10},
                           {TECHTYPE_R4DxMedia, "TECHTYPE_R4DxMedia", 2, 11},
                           {TECHTYPE_R4MsTrunk, "TECHTYPE_R4MsTrunk", 1, 12}};
  for (const Party& p : parties) ASSERT_TRUE(SaveConfTableSlot(p.tech, p.index, p.slot));
  for (const Party& p : parties) {
    EXPECT_EQ(Crudini(p.section, p.index), std::to_string(p.slot)) << p.section << " " << p.index;
    EXPECT_EQ(HelperRead(p.tech, p.index), "slot=" + std::to_string(p.slot) + "\n");
    int slot = 0;
    ASSERT_TRUE(ReadConfTableSlot(p.tech, p.index, &slot));
    EXPECT_EQ(slot, p.slot);
  }
  // The opposite direction: the helper writes and this process reads, so a value cached here would
  // not do.
  ASSERT_EQ(velimtest::RunHelper("conftable", {"save", std::to_string(TECHTYPE_R4DxMedia), "3", "21"}).exitCode,
            0);
  int slot = 0;
  ASSERT_TRUE(ReadConfTableSlot(TECHTYPE_R4DxMedia, 3, &slot));
  EXPECT_EQ(slot, 21) << "written by the other process";

  for (const Party& p : parties) ASSERT_TRUE(RemoveConfTableSlot(p.tech, p.index));
  ASSERT_TRUE(RemoveConfTableSlot(TECHTYPE_R4DxMedia, 3));
  for (const Party& p : parties) {
    EXPECT_EQ(Crudini(p.section, p.index), "");
    // Reading a removed entry still succeeds and gives -1.
    ASSERT_TRUE(ReadConfTableSlot(p.tech, p.index, &slot));
    EXPECT_EQ(slot, -1);
  }
}

TEST_F(ConfTable, UnknownPartyAndMissingOutPointer) {
  int slot = 0;
  ASSERT_TRUE(ReadConfTableSlot(TECHTYPE_R4DxMedia, 8, &slot));
  EXPECT_EQ(slot, -1) << "never added";
  // A missing entry is a normal answer, but a null out pointer makes the call fail and report an
  // error.
  EXPECT_FALSE(ReadConfTableSlot(TECHTYPE_R4DxMedia, 8, nullptr));
  EXPECT_EQ(probe->lastNumber, FileToHelpIndex("r4xxconf2", 3));
}

}  // namespace
