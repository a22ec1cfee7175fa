/*
 * Runs connections and recordsets against a newly made line database, then reads the rows back
 * through a second recordset to see what was stored. Failures of the reporting operations are
 * checked by their return value and by the box they show, which a hook collects, while Delete and
 * MoveNext are expected to throw DbError. The end of the file covers connection strings and the
 * version check.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "linedb/ado_recordset.h"
#include "linedb/column_types.h"
#include "linedb/config_database.h"
#include "linedb/line_schema.h"
#include "linedb/version_check.h"
#include "platform/debug.h"

namespace {

// Gives each test a new line database at db_ and keeps the text of each message box in boxes_. The
// hook captures this and is therefore replaced again in TearDown.
class LineDb : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/linedbXXXXXX";
    dir_ = mkdtemp(pattern);
    previous_ = plat::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
    std::string error;
    ASSERT_TRUE(linedb::CreateLineDatabase(db_ = dir_ + "/Line.mdb", error)) << error;
  }
  void TearDown() override {
    plat::SetMessageBoxHook(previous_);
    std::filesystem::remove_all(dir_);
  }
  // Reads one field of each row, in the order the recordset gives them. A null becomes <null>, so
  // it cannot be taken for an empty string.
  std::vector<std::string> Column(linedb::CAdoConnection& c, const char* table, const char* field) {
    linedb::CAdoRecordset rs;
    std::vector<std::string> out;
    EXPECT_TRUE(rs.Open(c, linedb::SelectAll(table)));
    for (; !rs.IsEOF(); rs.MoveNext()) {
      linedb::FieldValue v;
      EXPECT_TRUE(rs.GetFieldValue(field, v));
      out.push_back(v.IsNull() ? "<null>" : v.AsText());
    }
    return out;
  }
  std::string dir_, db_;
  std::vector<std::string> boxes_;
  plat::MessageBoxHook previous_;
};

using V = std::vector<std::string>;

TEST_F(LineDb, NewDatabaseHasEveryTableAndItsFirstRows) {
  linedb::CAdoConnection c;
  ASSERT_TRUE(c.Open(db_, true));
  for (const linedb::TableDef& t : linedb::LineTables()) {
    linedb::CAdoRecordset rs;
    EXPECT_TRUE(rs.Open(c, linedb::SelectAll(t.name))) << t.name;
  }
  EXPECT_EQ(Column(c, linedb::kProgramTypes, linedb::kLineProgramType), (V{"Fixed", "ANI", "DNIS"}));
  EXPECT_EQ(Column(c, linedb::kDefaultANIProgram, linedb::kProgram), (V{"CallNotAnswered"}));
  std::string error;
  // Creating over an existing file fails through the return value and the error string, without a
  // box.
  EXPECT_FALSE(linedb::CreateLineDatabase(db_, error));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LineDb, RowsAreDeletedAddedAndChangedInOrder) {
  linedb::CAdoConnection c;
  ASSERT_TRUE(c.Open(db_, false));
  {
    linedb::CAdoRecordset rs;
    ASSERT_TRUE(rs.Open(c, "select * from LineAssignment"));
    EXPECT_TRUE(rs.IsEmpty());
    for (int n : {10, 11, 12, 1, 40000}) {
      ASSERT_TRUE(rs.AddNew());
      ASSERT_TRUE(rs.SetFieldValue(linedb::kLineNumber, linedb::FieldValue::Of(std::int64_t{n})));
      ASSERT_TRUE(rs.SetFieldValue(linedb::kLineProgramType, "Fixed"));
      ASSERT_TRUE(rs.SetFieldValue(linedb::kProgram, n == 1 ? "" : "A"));
      ASSERT_TRUE(rs.Update());
    }
    EXPECT_EQ(rs.RecordCount(), 5);
  }
  EXPECT_EQ(Column(c, linedb::kLineAssignment, linedb::kLineNumber), (V{"10", "11", "12", "1", "40000"}));
  EXPECT_EQ(Column(c, linedb::kLineAssignment, linedb::kProgram), (V{"A", "A", "A", "", "A"}));
  {
    linedb::CAdoRecordset rs;
    ASSERT_TRUE(rs.Open(c, linedb::SelectAll(linedb::kLineAssignment)));
    rs.Delete();
    EXPECT_THROW(rs.Delete(), linedb::DbError) << "a deleted row once more";
    rs.MoveNext();
    ASSERT_TRUE(rs.SetFieldValue(linedb::kProgram, "B"));
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(rs.RecordCount(), 4);
  }
  EXPECT_EQ(Column(c, linedb::kLineAssignment, linedb::kProgram), (V{"B", "A", "", "A"}));
  EXPECT_TRUE(boxes_.empty());
}

// A table and a column whose names are SQL words are read, added to,
// changed and deleted from like any other.
TEST_F(LineDb, ATableNamedByAnSqlWordIsReadAndChanged) {
  linedb::CConfigDatabase c;
  ASSERT_TRUE(c.Open(db_, false));
  ASSERT_TRUE(c.CreateTable("Group"));
  ASSERT_TRUE(c.CreateField("Group", "Order", linedb::adInteger, 0));
  {
    linedb::CAdoRecordset rs;
    // SQLite's own parser rejects a bare Group after From, so the name has to be quoted before the
    // statement reaches it.
    ASSERT_TRUE(rs.Open(c, "Select * From Group"));
    for (int n : {1, 2, 3}) {
      ASSERT_TRUE(rs.AddNew());
      ASSERT_TRUE(rs.SetFieldValue("Order", linedb::FieldValue::Of(std::int64_t{n})));
      ASSERT_TRUE(rs.Update());
    }
  }
  EXPECT_EQ(Column(c, "Group", "Order"), (V{"1", "2", "3"}));
  {
    linedb::CAdoRecordset rs;
    ASSERT_TRUE(rs.Open(c, "Select * From Group"));
    rs.Delete();
    rs.MoveNext();
    ASSERT_TRUE(rs.SetFieldValue("Order", linedb::FieldValue::Of(std::int64_t{20})));
    ASSERT_TRUE(rs.Update());
  }
  // The row with 1 was deleted and 2 became 20; 3 was not touched.
  EXPECT_EQ(Column(c, "Group", "Order"), (V{"20", "3"}));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(LineDb, FailuresAreShownWithTheirOperationsText) {
  linedb::CAdoConnection c;
  ASSERT_TRUE(c.Open(db_, false));
  linedb::CAdoRecordset rs;
  ASSERT_TRUE(rs.Open(c, linedb::SelectAll(linedb::kPrograms)));
  // The Programs table of a new database is empty, so there is no row to set a field in.
  EXPECT_FALSE(rs.SetFieldValue(linedb::kProgram, "x"));  // no current row
  ASSERT_TRUE(rs.AddNew());
  EXPECT_FALSE(rs.SetFieldValue("NoSuchField", "x"));
  // The new row is still pending after the unknown field was refused, and its Program was never
  // set.
  EXPECT_FALSE(rs.Update());  // Program may not be null
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].rfind("There was a com error setting a field value.\n", 0), 0u);
  EXPECT_EQ(boxes_[1].rfind("There was a com error setting a field value.\nItem cannot be found", 0), 0u);
  EXPECT_EQ(boxes_[2].rfind("There was a com error updating.\nNOT NULL constraint failed", 0), 0u);
  // The hint about the provider belongs to failures of opening a connection, not to a failed
  // update.
  EXPECT_EQ(boxes_[2].find("Provider"), std::string::npos);
  EXPECT_THROW(rs.MoveNext(), linedb::DbError);
  linedb::CAdoConnection closed;
  linedb::CAdoRecordset none;
  // Opening on a closed connection returns false like the other failures; the last box checked
  // below belongs to the unknown table.
  EXPECT_FALSE(none.Open(closed, linedb::SelectAll(linedb::kPrograms)));
  EXPECT_FALSE(none.Open(c, "Select * From NoTable"));
  EXPECT_EQ(boxes_.back().rfind("There was a com error opening the record.\nno such table: NoTable", 0), 0u);
}

TEST_F(LineDb, ReadOnlyConnectionRefusesWrites) {
  linedb::CAdoConnection c;
  ASSERT_TRUE(c.Open(db_, true));
  linedb::CAdoRecordset rs;
  ASSERT_TRUE(rs.Open(c, linedb::SelectAll(linedb::kPrograms)));
  // Adding a row and setting its field succeed even here, since nothing is written to the file
  // before Update.
  ASSERT_TRUE(rs.AddNew());
  ASSERT_TRUE(rs.SetFieldValue(linedb::kProgram, "x"));
  EXPECT_FALSE(rs.Update());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("readonly"), std::string::npos);
}

TEST_F(LineDb, UnopenableDatabaseGivesTheConnectionErrorWithItsHint) {
  // The file exists but is not a database, while missing.mdb does not exist at all; both must give
  // the same kind of box.
  std::ofstream(dir_ + "/junk.mdb") << "not a database at all, not at all";
  for (const std::string& file : {dir_ + "/missing.mdb", dir_ + "/junk.mdb"}) {
    linedb::CAdoConnection c;
    EXPECT_FALSE(c.Open(file, false));
    EXPECT_FALSE(c.IsOpen());
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing.mdb"));  // never created
  ASSERT_EQ(boxes_.size(), 2u);
  for (const std::string& box : boxes_) {
    EXPECT_EQ(box.rfind("There was a com error opening the connection.\n", 0), 0u);
    std::string hint = "\n\nPlease see the Help file for guidance on Provider issues.";
    EXPECT_EQ(box.substr(box.size() - hint.size()), hint);
  }
}

TEST_F(LineDb, ConnectionStringNamesTheDatabase) {
  EXPECT_EQ(linedb::DataSourceOf("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/y.mdb"), "/x/y.mdb");
  // The key is found without regard to case, and the value ends at the semicolon with the blanks
  // around it cut off, while those inside stay.
  EXPECT_EQ(linedb::DataSourceOf("data source = a b.mdb ; Mode=Read"), "a b.mdb");
  EXPECT_EQ(linedb::DataSourceOf("Provider=x"), "");
  linedb::CAdoConnection c;
  // The Data Source in the connection string wins over the file argument: ignored.mdb does not
  // exist, yet the open succeeds.
  EXPECT_TRUE(c.Open(dir_ + "/ignored.mdb", true, "Data Source=" + db_));
  std::string upper = dir_ + "/LINE.MDB";  // found without regard to case
  linedb::CAdoConnection d;
  EXPECT_TRUE(d.Open(upper, true));
}

TEST(VersionCheck, ComparesNumbersAndWarnsOnce) {
  struct Case {
    const char* have;
    const char* need;
    bool ok;
  };
  // The parts are numbers, not decimals or text: 2.61 passes because 61 is more than 6, and 10.0
  // because 10 is more than 2. Text that is no version fails.
  for (const Case& c : {Case{"2.6", "2.6", true}, Case{"2.61", "2.6", true}, Case{"2.5", "2.6", false},
                        Case{"10.0", "2.6", true}, Case{"3.40.1", "3.31", true}, Case{"3.31", "3.31.1", false},
                        Case{"junk", "3.31", false}})
    EXPECT_EQ(linedb::VersionAtLeast(c.have, c.need), c.ok) << c.have << " " << c.need;
  std::vector<std::string> boxes;
  auto previous = plat::SetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  linedb::VersionCheck check;
  // 3.7 is older than 3.31, because 7 is less than 31, although it would be the greater one as a
  // decimal.
  EXPECT_FALSE(check.Passes("3.7"));
  EXPECT_TRUE(check.Passes("3.7"));  // once warned, the user goes on
  plat::SetMessageBoxHook(previous);
  // Two calls, one box: the second call passed without asking again.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("The version of SQLite in use is older than required.\nThe SQLite version must be at least 3.31.\n", 0), 0u);
}

}  // namespace
