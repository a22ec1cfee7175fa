/*
 * Exercises loading and saving the line configuration against real SQLite files in a temporary
 * directory. The tests save and read back tables, damage the schema or rows through the sqlite3
 * command, and check which operation and file the message box names. Others hold a lock from a
 * second connection, open read-only, or kill a saving process, and then look at what the file
 * holds. Boxes are caught by a hook, so an unexpected one shows up in boxes_.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "linedb/line_config.h"
#include "linedb/line_schema.h"
#include "platform/debug.h"

namespace {

// Gives each test a fresh line database at db_ and collects the message boxes shown while it runs.
class LineConfigTables : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lineconfigXXXXXX";
    dir_ = mkdtemp(pattern);
    previous_ = plat::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
    std::string error;
    // The path is stored in db_ inside the call, so the tests and Sql use the very file created
    // here.
    ASSERT_TRUE(linedb::CreateLineDatabase(db_ = dir_ + "/Line.mdb", error)) << error;
  }
  void TearDown() override {
    plat::SetMessageBoxHook(previous_);
    std::filesystem::remove_all(dir_);
  }
  // Changes the file from outside the library, through the sqlite3 command, which must be
  // installed. The statement stands in double quotes for the shell, so it may use single quotes
  // but not double ones.
  void Sql(const std::string& sql) {
    ASSERT_EQ(std::system(("sqlite3 '" + db_ + "' \"" + sql + "\"").c_str()), 0) << sql;
  }
  // The whole file as it is on disk, to show that an operation changed not even one byte.
  std::string Bytes() {
    std::ifstream in(db_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string dir_, db_;
  std::vector<std::string> boxes_;
  plat::MessageBoxHook previous_;
};

// A filled configuration for the save tests. The line numbers 10, 11, 1, 40000 are not sorted, so
// a load that sorted them would be noticed, and 40000 does not fit a signed 16-bit number.
linedb::LineConfigTables Sample() {
  linedb::LineConfigTables t;
  t.programs = {"Sales", "CallNotAnswered"};
  t.programTypes = {"Fixed", "ANI", "DNIS"};
  t.lines = {{10, "Fixed", "Sales"}, {11, "Fixed", "Sales"}, {1, "ANI", ""}, {40000, "DNIS", ""}};
  t.numbers = {{"ANI", "5551212", "555-1212", "Sales"}, {"Other", "1", "1", "Sales"}};
  t.defaultAniProgram = "Sales";
  t.defaultDnisProgram = "CallNotAnswered";
  return t;
}

TEST_F(LineConfigTables, SaveThenLoadGivesTheSameRowsInTheSameOrder) {
  // The same names in the same order as Sample's programs, because the comparison below covers the
  // programs too.
  Sql("INSERT INTO Programs VALUES('Sales'),('CallNotAnswered')");
  linedb::CAdoConnection c;
  ASSERT_TRUE(c.OpenFile(db_, false));
  linedb::LineConfigTables saved = Sample();
  ASSERT_TRUE(linedb::SaveLineConfig(c, saved));
  linedb::LineConfigTables loaded;
  ASSERT_TRUE(linedb::LoadLineConfig(c, loaded));
  EXPECT_EQ(loaded, saved);
  // A second save rewrites rather than appends.
  ASSERT_TRUE(linedb::SaveLineConfig(c, saved));
  ASSERT_TRUE(linedb::LoadLineConfig(c, loaded));
  // Four rows and not eight: the second save replaced those of the first.
  EXPECT_EQ(loaded.lines.size(), 4u);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LineConfigTables, DefaultsMissingAreReadBlankAndWrittenBack) {
  Sql("DELETE FROM DefaultANIProgram");
  linedb::CAdoConnection c;
  ASSERT_TRUE(c.OpenFile(db_, false));
  linedb::LineConfigTables t;
  ASSERT_TRUE(linedb::LoadLineConfig(c, t));
  // A missing default row does not fail the load: it gives a single space, not an empty string,
  // and shows one box.
  EXPECT_EQ(t.defaultAniProgram, " ");
  EXPECT_EQ(t.defaultDnisProgram, "CallNotAnswered");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("There was a com error getting a field value.\n" + db_ + ": DefaultANIProgram has no row.", 0), 0u)
      << boxes_[0];
  t.defaultAniProgram = "Sales";
  ASSERT_TRUE(linedb::SaveLineConfig(c, t));
  ASSERT_TRUE(linedb::LoadLineConfig(c, t));
  EXPECT_EQ(t.defaultAniProgram, "Sales");
  // Still the one box from the first load, since the save has put the missing row back.
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(LineConfigTables, BadDatabasesAreNamedInTheBoxAndLeftUntouched) {
  struct Case {
    const char* what;
    std::string sql;
    const char* expected;
    const char* operation;  // the record operation the box names
  };
  // Each statement spoils one thing. 4294967296 is 2 to the 32nd, one more than 32 bits can hold,
  // and 'x' is text where a number is needed.
  const Case cases[] = {
      {"no table", "DROP TABLE VariableLineAssignment", "no such table: VariableLineAssignment", "opening the record"},
      {"no column", "ALTER TABLE LineAssignment RENAME COLUMN Program TO Prog", "no such column: Program",
       "getting a field value"},
      {"wide trunk", "INSERT INTO LineAssignment VALUES(4294967296,'Fixed','A')", "is not a 32-bit trunk number",
       "getting a field value"},
      {"text trunk", "INSERT INTO LineAssignment VALUES('x','Fixed','A')", "is not a 32-bit trunk number",
       "getting a field value"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // CreateLineDatabase refuses a file that exists, so the database of the previous case has to
    // go first.
    std::filesystem::remove(db_);
    std::string error;
    ASSERT_TRUE(linedb::CreateLineDatabase(db_, error));
    Sql(k.sql);
    // Taken after the damage is done, so a later difference can only come from the load. The
    // database is opened for writing, which makes the comparison mean something.
    std::string before = Bytes();
    boxes_.clear();
    linedb::CAdoConnection c;
    ASSERT_TRUE(c.OpenFile(db_, false));
    linedb::LineConfigTables t;
    EXPECT_FALSE(linedb::LoadLineConfig(c, t));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(db_), std::string::npos) << boxes_[0];
    EXPECT_NE(boxes_[0].find(k.expected), std::string::npos) << boxes_[0];
    EXPECT_EQ(boxes_[0].rfind(std::string("There was a com error ") + k.operation + ".\n", 0), 0u) << boxes_[0];
    c.Close();
    EXPECT_EQ(Bytes(), before);
  }
}

// A save names what failed as the record operations do: a missing column is
// a field that cannot be set, a refused row an update.
TEST_F(LineConfigTables, FailedSavesNameTheirOperation) {
  struct Case {
    const char* what;
    std::string sql;
    const char* operation;
  };
  // The trigger makes SQLite abort each insert into LineAssignment, so there the table and its
  // columns are in order and only the update fails.
  const Case cases[] = {
      {"no table", "DROP TABLE LineAssignment", "opening the record"},
      {"no column", "ALTER TABLE VariableLineAssignment RENAME COLUMN Program TO Prog", "setting a field value"},
      {"refused row", "CREATE TRIGGER no BEFORE INSERT ON LineAssignment BEGIN SELECT RAISE(ABORT,'refused'); END",
       "updating"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove(db_);
    std::string error;
    ASSERT_TRUE(linedb::CreateLineDatabase(db_, error));
    Sql(k.sql);
    boxes_.clear();
    linedb::CAdoConnection c;
    ASSERT_TRUE(c.OpenFile(db_, false));
    EXPECT_FALSE(linedb::SaveLineConfig(c, Sample()));
    ASSERT_EQ(boxes_.size(), 1u);
    // The file's path must follow directly on the line that names the operation.
    EXPECT_EQ(boxes_[0].rfind(std::string("There was a com error ") + k.operation + ".\n" + db_, 0), 0u) << boxes_[0];
  }
}

// Another connection's write transaction makes the open wait, not fail: the
// holder lets go when the opener reports its first wait.
TEST_F(LineConfigTables, OpenWaitsForAnotherConnectionsLock) {
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; INSERT INTO Programs VALUES('Held')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Carries the signal from the busy hook to the thread that holds the lock. It can be set only
  // once, as a second set_value would throw.
  std::promise<void> release;
  std::thread letGo([&] {
    release.get_future().wait();
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  });
  int waits = 0;
  linedb::SetBusyWaitHook([&] {
    // Only the first wait releases the holder; later waits just count while the commit finishes.
    if (waits++ == 0) release.set_value();
  });
  linedb::CAdoConnection c;
  bool opened = c.OpenFile(db_, false);
  // The hook refers to local variables, so it is removed before they go out of scope.
  linedb::SetBusyWaitHook(nullptr);
  // If the open never waited, nobody has released the holder yet, and join would block forever.
  if (waits == 0) release.set_value();
  letGo.join();
  EXPECT_TRUE(opened);
  EXPECT_GE(waits, 1);
  linedb::LineConfigTables t;
  ASSERT_TRUE(linedb::LoadLineConfig(c, t));
  // Held was inserted in the other connection's transaction, so reading it shows that the load
  // came after the commit.
  EXPECT_EQ(t.programs, std::vector<std::string>{"Held"});
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LineConfigTables, MissingAndCorruptFilesAreNamed) {
  linedb::CAdoConnection c;
  EXPECT_FALSE(c.OpenFile(dir_ + "/none.mdb", false));
  // The temporary stream is closed at the end of this statement, so the 4096 bytes are in the file
  // before it is opened.
  std::ofstream(dir_ + "/junk.mdb") << std::string(4096, 'x');
  EXPECT_FALSE(c.OpenFile(dir_ + "/junk.mdb", false));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].find(dir_ + "/none.mdb"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[1].find(dir_ + "/junk.mdb"), std::string::npos) << boxes_[1];
}

TEST_F(LineConfigTables, ReadOnlyOpenRefusesTheSaveAndLeavesTheFile) {
  struct stat before {}, after {};
  ASSERT_EQ(::stat(db_.c_str(), &before), 0);
  std::string bytes = Bytes();
  // Lets the clock move on, so that a write by the code under test would give the file another
  // modification time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  linedb::CAdoConnection c;
  ASSERT_TRUE(c.OpenFile(db_, true));
  linedb::LineConfigTables t;
  ASSERT_TRUE(linedb::LoadLineConfig(c, t));
  t.lines = {{1, "Fixed", "A"}};
  EXPECT_FALSE(linedb::SaveLineConfig(c, t));
  c.Close();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(db_), std::string::npos);
  ASSERT_EQ(::stat(db_.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Bytes(), bytes);
}

// A process killed in the middle of a save leaves one whole table: the rows
// of one save, never some of each.
TEST_F(LineConfigTables, KilledSaveLeavesOneWholeTable) {
  // Enough rows to make a save take a while, so that the kill has a good chance of landing inside
  // one.
  constexpr int kRows = 10000;
  // Row n has number n, and each row carries the same program, which marks the save it came from.
  auto tables = [](const char* program) {
    linedb::LineConfigTables t;
    for (int n = 0; n < kRows; ++n) t.lines.push_back({n, "Fixed", program});
    return t;
  };
  for (int round = 0; round < 3; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      linedb::CAdoConnection c;
      if (!c.OpenFile(db_, false)) _exit(1);
      // Alternates between two programs until killed. A table with rows from two saves would then
      // hold both Even and Odd.
      for (int i = 0;; ++i) linedb::SaveLineConfig(c, tables(i % 2 ? "Odd" : "Even"));
    }
    // Waits 150, 220 and 290 ms in the three rounds, to hit the save at different points.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * round));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is gone, and its file locks with it, before the database is opened
    // here.
    waitpid(child, &status, 0);
    linedb::CAdoConnection c;
    ASSERT_TRUE(c.OpenFile(db_, false));
    linedb::LineConfigTables t;
    ASSERT_TRUE(linedb::LoadLineConfig(c, t));
    if (t.lines.empty()) continue;  // killed before the first commit
    ASSERT_EQ(t.lines.size(), static_cast<std::size_t>(kRows));
    for (int n = 0; n < kRows; ++n) {
      ASSERT_EQ(t.lines[n].number, n);
      // Comparing with row 0 accepts either save, as long as the whole table comes from one.
      ASSERT_EQ(t.lines[n].program, t.lines[0].program);
    }
  }
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
