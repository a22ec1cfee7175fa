// The catalog and the schema: tables and columns listed, created, renamed
// and deleted, names that are any text, and each failure in its box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "linedb/column_types.h"
#include "linedb/config_database.h"
#include "linedb/line_schema.h"
#include "platform/debug.h"

namespace {

// The ending of the boxes whose Case has hint set; the other boxes must not end with it.
constexpr char kHint[] = "\n\nPlease see the Help file for guidance on Provider issues.";

// Gives each test its own temporary directory and a database object not yet opened. Message boxes
// are caught by a hook and kept in boxes_, so a test can check both their text and that none
// appeared.
class Catalog : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/catalogXXXXXX";
    dir_ = mkdtemp(pattern);
    // The hook captures this, so TearDown has to put the previous one back before the fixture is
    // destroyed.
    previous_ = plat::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    plat::SetMessageBoxHook(previous_);
    std::filesystem::remove_all(dir_);
  }
  // Reads the list to its end, which also closes the schema. The loop stops on false, and a
  // failure returns false too, so the tests check boxes_ to tell them apart.
  std::vector<std::string> TableSchema() {
    std::vector<std::string> names;
    EXPECT_TRUE(db_.OpenTableSchema());
    for (std::string name; db_.GetNextTable(name);) names.push_back(name);
    return names;
  }
  // One row of the field schema in a form that can be compared: the defaulted operator== lets
  // whole lists be checked in one EXPECT_EQ.
  struct Field {
    std::string name;
    int type;
    long length;
    bool operator==(const Field&) const = default;
  };
  // Returns the columns in the order the schema hands them out. A table without columns gives an
  // empty list, as does an unknown one.
  std::vector<Field> FieldSchema(const std::string& table) {
    std::vector<Field> fields;
    EXPECT_TRUE(db_.OpenFieldSchema(table));
    std::string name;
    std::int16_t type = 0;
    long length = 0;
    while (db_.GetNextField(name, type, length)) fields.push_back({name, type, length});
    return fields;
  }
  std::string dir_;
  std::vector<std::string> boxes_;
  plat::MessageBoxHook previous_;
  linedb::CConfigDatabase db_;
};

TEST_F(Catalog, TablesAndFieldsAreCreatedListedRenamedAndDeleted) {
  const std::string file = dir_ + "/New.mdb";
  ASSERT_TRUE(db_.CreateDatabase(file));
  ASSERT_TRUE(db_.Open(file, false));
  EXPECT_EQ(db_.GetTableCount(), 0);

  // A name with quotes and SQL in it is one name, nothing more.
  const std::string odd = "Line \"Names\"); DROP TABLE x; --";
  ASSERT_TRUE(db_.CreateTable(odd));
  linedb::TableInfo info;
  db_.GetTableInfo(0, info);
  EXPECT_EQ(info.name, odd);
  EXPECT_EQ(info.type, "TABLE");
  EXPECT_EQ(info.columns, 0) << "made without columns";
  EXPECT_EQ(FieldSchema(odd), std::vector<Field>{});

  // The last argument is the length asked for. It matters for the text column of 50; the integer
  // and the long text pass 0.
  ASSERT_TRUE(db_.CreateField(odd, "Program", linedb::adVarWChar, 50));
  ASSERT_TRUE(db_.CreateField(odd, "Line Number", linedb::adInteger, 0));
  ASSERT_TRUE(db_.CreateField(odd, "Notes", linedb::adLongVarWChar, 0));
  struct Column {
    const char* name;
    int type;
    int size;
  };
  const Column columns[] = {
      {"Program", linedb::adVarWChar, 50}, {"Line Number", linedb::adInteger, 4}, {"Notes", linedb::adLongVarWChar, 0}};
  // Table 0 is the only one so far. The integer was created with size 0 but reads back as 4, the
  // bytes it takes, while the long text stays 0.
  for (long i = 0; i < 3; ++i) {
    linedb::FieldInfo field;
    db_.GetFieldInfo(0, i, field);
    EXPECT_EQ(field.name, columns[i].name);
    EXPECT_EQ(field.type, columns[i].type) << field.name;
    EXPECT_EQ(field.definedSize, columns[i].size) << field.name;
  }
  // The schema describes the same columns differently from GetFieldInfo: both text columns have
  // type 130, and the integer's length is 0 instead of 4, since it is a size and not a text
  // length.
  EXPECT_EQ(FieldSchema(odd), (std::vector<Field>{{"Program", 130, 50}, {"Line Number", 3, 0}, {"Notes", 130, 0}}));

  ASSERT_TRUE(db_.CreateTable("alpha"));
  // The byte order would put the capital L before the small a, so alpha coming first shows that
  // case is disregarded.
  EXPECT_EQ(TableSchema(), (std::vector<std::string>{"alpha", odd})) << "by name, without regard to case";
  ASSERT_TRUE(db_.RenameTable(odd, "Lines"));
  EXPECT_EQ(TableSchema(), (std::vector<std::string>{"alpha", "Lines"}));

  for (const char* column : {"Program", "Line Number", "Notes"}) db_.DeleteField("Lines", column);
  // Lines is table 1 because alpha sorts before it.
  db_.GetTableInfo(1, info);
  EXPECT_EQ(info.columns, 0) << "the last column deleted leaves the table";
  ASSERT_TRUE(db_.CreateField("Lines", "Again", linedb::adSmallInt, 0));
  EXPECT_EQ(FieldSchema("Lines"), (std::vector<Field>{{"Again", 2, 0}}));
  db_.DeleteTable("Lines");
  db_.DeleteTable("alpha");
  EXPECT_EQ(db_.GetTableCount(), 0);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(Catalog, TheLineDatabasesTablesReadWithTheirTypes) {
  std::string error;
  ASSERT_TRUE(linedb::CreateLineDatabase(dir_ + "/Line.mdb", error)) << error;
  ASSERT_TRUE(db_.Open(dir_ + "/Line.mdb", true));
  // The count and the schema are two separate ways to list the tables, and both must agree with
  // the definitions the database was made from.
  EXPECT_EQ(db_.GetTableCount(), static_cast<long>(linedb::LineTables().size()));
  EXPECT_EQ(TableSchema().size(), linedb::LineTables().size());
  EXPECT_EQ(FieldSchema(linedb::kLineAssignment),
            (std::vector<Field>{{"LineNumber", 3, 0}, {"LineProgramType", 130, 0}, {"Program", 130, 0}}));
  EXPECT_EQ(FieldSchema("NoSuchTable"), std::vector<Field>{}) << "an unknown table has no columns";
  EXPECT_TRUE(boxes_.empty());
}

// The reporting operations' boxes: each its own text, the help hint where
// the database's provider is at stake; the others throw.
TEST_F(Catalog, FailuresAreShownWithTheirOperationsText) {
  const std::string file = dir_ + "/Cat.mdb";
  ASSERT_TRUE(db_.CreateDatabase(file));
  // One failing operation: call runs it later, inside check, text is the start its box must have,
  // and hint tells whether the box must end with kHint.
  struct Case {
    const char* what;
    std::function<bool()> call;
    const char* text;
    bool hint;
  };
  // These run before Open, since the first two need a closed database. The third needs the file
  // that was created above.
  const Case closed[] = {
      {"schema of a closed database", [&] { return db_.OpenTableSchema(); },
       "There was a com error opening the table schema.\nOperation is not allowed when the object is closed.", true},
      {"fields of a closed database", [&] { return db_.OpenFieldSchema("T"); },
       "There was a com error opening the field schema.\nOperation is not allowed when the object is closed.", false},
      {"existing database", [&] { return db_.CreateDatabase(file); },
       "There was a com error creating the database.\nDatabase already exists.", true},
  };
  // These run after Open and after table T is made. T has no columns, which the last case relies
  // on.
  const Case open[] = {
      {"table twice", [&] { return db_.CreateTable("T"); },
       "There was a com error creating the table.\ntable \"T\" already exists", false},
      {"unknown table renamed", [&] { return db_.RenameTable("None", "Other"); },
       "There was a com error changing the table name.\nno such table: None", false},
      {"unknown type", [&] { return db_.CreateField("T", "A", 999, 0); },
       "There was a com error creating a field.\nType 999 is invalid.", false},
      {"field of an unknown table", [&] { return db_.CreateField("None", "A", linedb::adInteger, 0); },
       "There was a com error creating a field.\nno such table: None", false},
      {"next table before the schema", [&] {
         std::string name;
         return db_.GetNextTable(name);
       },
       "There was a com error getting the next table.\nOperation is not allowed when the object is closed.", false},
      {"next field after the end", [&] {
         EXPECT_TRUE(db_.OpenFieldSchema("T"));
         std::string name;
         std::int16_t type;
         long length;
         // T has no columns, so the first call already returns false and closes the schema; the
         // call after the loop is the one that fails.
         while (db_.GetNextField(name, type, length)) {
         }
         return db_.GetNextField(name, type, length);
       },
       "There was a com error getting the next field.\nOperation is not allowed when the object is closed.", false},
  };
  // Runs one case and expects exactly one box. The ASSERT leaves only this lambda, so the
  // remaining cases still run.
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    EXPECT_FALSE(c.call());
    ASSERT_EQ(boxes_.size(), 1u);
    // A match at position 0 means the box starts with the text. The added line break makes sure
    // the message ends there, with the error code's text left open.
    EXPECT_EQ(boxes_[0].rfind(std::string(c.text) + "\n", 0), 0u) << boxes_[0];
    EXPECT_EQ(boxes_[0].ends_with(kHint), c.hint) << boxes_[0];
  };
  for (const Case& c : closed) check(c);
  ASSERT_TRUE(db_.Open(file, false));
  ASSERT_TRUE(db_.CreateTable("T"));
  for (const Case& c : open) check(c);

  boxes_.clear();
  linedb::TableInfo info;
  linedb::FieldInfo field;
  // Only T exists, so index 5 is past the end. These four calls throw DbError to the caller
  // instead of showing a box and returning false.
  EXPECT_THROW(db_.GetTableInfo(5, info), linedb::DbError);
  EXPECT_THROW(db_.GetFieldInfo(0, 0, field), linedb::DbError) << "T has no column";
  EXPECT_THROW(db_.DeleteTable("None"), linedb::DbError);
  EXPECT_THROW(db_.DeleteField("T", "None"), linedb::DbError);
  EXPECT_TRUE(boxes_.empty()) << "they report nothing themselves";
  EXPECT_EQ(db_.GetTableCount(), 1) << "a failed change leaves the table";
}

}  // namespace
