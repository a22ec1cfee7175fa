/*
 * Loads and saves a LineConfigModel against a real database file and checks the rows with separate
 * queries, so that both directions are tested on their own. Failures are provoked by dropping a
 * table, renaming a column or overriding the library version, and are recognised by the return
 * value and the opening words of the box.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "line_config_model.h"
#include "line_db_fixture.h"
#include "linedb/version_check.h"
#include "platform/debug.h"
#include "qeltest/gui.h"

namespace linecfg {
namespace {

class LoadSave : public qeltest::GuiTest {
 protected:
  // A failed load is reported but still returns the model, so the caller's own checks run as well.
  LineConfigModel Loaded() {
    LineConfigModel m;
    m.databasePath = db.path();
    EXPECT_TRUE(m.LoadConfiguration());
    return m;
  }
  LineDbFile db;
};

TEST_F(LoadSave, RowsLoadAsRangesAndSaveBackInListOrder) {
  // Trunks 1 to 3 share type and program and load as one range; 4 differs in its program. The NULL
  // program of trunk 40000 loads as an empty string.
  db.Sql("INSERT INTO Programs VALUES('A'),('B'),('CallNotAnswered');"
         "INSERT INTO LineAssignment VALUES(1,'Fixed','A'),(2,'Fixed','A'),(3,'Fixed','A'),(4,'Fixed','B'),"
         "(40000,'ANI',NULL);"
         "INSERT INTO VariableLineAssignment VALUES('ANI','5551212','555-1212','A')");
  LineConfigModel m = Loaded();
  EXPECT_EQ(m.programNames, (std::vector<std::string>{"A", "B", "CallNotAnswered"}));
  EXPECT_EQ(m.programTypes, (std::vector<std::string>{"Fixed", "ANI", "DNIS"}));
  EXPECT_EQ(m.trunkRanges,
            (std::vector<TrunkRange>{{1, 3, "Fixed", "A"}, {4, 4, "Fixed", "B"}, {40000, 40000, "ANI", ""}}));
  EXPECT_EQ(m.numberAssignments, (std::vector<NumberAssignment>{{"ANI", "555-1212", "5551212", "A"}}));
  EXPECT_EQ(m.defaultAniProgram, "CallNotAnswered");

  // The ranges are deliberately not in ascending order: the rows must come out as 10, 11, 12, 1,
  // 2, and loading them again must give the same list.
  m.trunkRanges = {{10, 12, "Fixed", "A"}, {1, 2, "DNIS", ""}};
  // The dialled number is left empty; saving fills in 1023#7 from the displayed text.
  m.numberAssignments.push_back({"DNIS", "+1 (0)2-3 #7", "", "B"});
  m.defaultDnisProgram = "B";
  ASSERT_TRUE(m.SaveConfiguration());
  EXPECT_EQ(db.Query("SELECT LineNumber, LineProgramType, Program FROM LineAssignment"),
            "10|Fixed|A\n11|Fixed|A\n12|Fixed|A\n1|DNIS|\n2|DNIS|\n");
  EXPECT_EQ(db.Query("SELECT * FROM VariableLineAssignment"),
            "ANI|5551212|555-1212|A\nDNIS|1023#7|+1 (0)2-3 #7|B\n");
  EXPECT_EQ(db.Query("SELECT * FROM DefaultDNISProgram"), "B\n");
  EXPECT_EQ(Loaded().trunkRanges, m.trunkRanges);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(LoadSave, ReadOnlyModelNeverWrites) {
  struct stat before {}, after {};
  ASSERT_EQ(::stat(db.path().c_str(), &before), 0);
  // Gives the clock time to move on, so that a write would get a different file time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  LineConfigModel m;
  m.databasePath = db.path();
  m.readOnly = true;
  ASSERT_TRUE(m.LoadConfiguration());
  m.trunkRanges = {{1, 1, "ANI", ""}};
  EXPECT_FALSE(m.SaveConfiguration());
  ASSERT_EQ(::stat(db.path().c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(LoadSave, UnreadableDatabaseIsNamedAndNothingIsLoaded) {
  // The table is missing as a whole, so opening it fails, and no program names may be left in the
  // model.
  db.Sql("DROP TABLE ProgramTypes");
  LineConfigModel m;
  m.databasePath = db.path();
  EXPECT_FALSE(m.LoadConfiguration());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].text.toStdString().find(db.path()), std::string::npos);
  EXPECT_TRUE(boxes()[0].text.startsWith("There was a com error opening the record.\n")) << boxes()[0].text.toStdString();
  EXPECT_TRUE(m.programNames.empty());
}

// A column that cannot be read or written is a field value's failure.
TEST_F(LoadSave, MissingColumnsAreFieldValueFailures) {
  LineConfigModel m = Loaded();
  // The table still opens but one column is gone, so saving fails on setting the value and loading
  // on getting it, in that order.
  db.Sql("ALTER TABLE LineAssignment RENAME COLUMN Program TO Prog");
  m.trunkRanges = {{1, 1, "Fixed", "A"}};
  EXPECT_FALSE(m.SaveConfiguration());
  EXPECT_FALSE(m.LoadConfiguration());
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_TRUE(boxes()[0].text.startsWith("There was a com error setting a field value.\n")) << boxes()[0].text.toStdString();
  EXPECT_TRUE(boxes()[1].text.startsWith("There was a com error getting a field value.\n")) << boxes()[1].text.toStdString();
}

// The first open of a process with too old a database library warns and
// fails; the next goes on.
TEST_F(LoadSave, OldDatabaseLibraryWarnsOnceAndEndsTheFirstLoad) {
  linedb::OverrideLibraryVersion("3.8");
  LineConfigModel m;
  m.databasePath = db.path();
  bool first = m.LoadConfiguration();
  bool second = m.LoadConfiguration();
  // Ends the override before the checks, so that it does not reach later tests.
  linedb::OverrideLibraryVersion("");
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].text.startsWith("The version of SQLite in use is older than required.\n"));
  EXPECT_EQ(boxes()[0].type, unsigned(MB_OK | MB_ICONWARNING));
}

}  // namespace
}  // namespace linecfg
