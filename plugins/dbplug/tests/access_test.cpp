// The data-access layer on real databases: bound values, writing rows back
// by key, cursors (filters, sorting, finding, bookmarks), failures with their
// errors, and connection strings whose passwords never show.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "db_fixture.h"
#include "dbaccess/dal.h"
#include "platform/text.h"

namespace {

using dal::Ref;

// Meant for use inside a call, as in B(sql).Get(): the temporary lives until the full expression
// ends, so the pointer is good during the call and must not be kept after it.
com::Bstr B(std::u16string_view s) { return com::Bstr(s); }

// An open connection plus the steps the tests repeat on it. Its members report failures with
// EXPECT and go on, so a failed open or statement is recorded and the test continues with whatever
// state is left.
struct Db {
  Ref<dal::Connection> conn = dal::Make<dal::Connection>();
  // EXPECT and not ASSERT, because a fatal assertion returns from the function it stands in, which
  // a constructor does not allow.
  explicit Db(const std::u16string& cs) {
    HRESULT hr = conn->Open(B(cs).Get(), nullptr, nullptr, -1);
    EXPECT_EQ(hr, S_OK) << LastError();
  }
  // Gives the description of the item at index 0, or an empty string when the collection is empty.
  // Streamed after an expectation, it runs just when that expectation failed, so the errors are
  // read right after the call that left them.
  std::string LastError() {
    Ref<dal::Errors> errs;
    conn->get_Errors(errs.Put());
    long n = 0;
    errs->get_Count(&n);
    if (!n) return "";
    Ref<dal::Error> e;
    errs->get_Item(com::Variant::I4(0), e.Put());
    com::Bstr d;
    e->get_Description(d.Put());
    return d.Utf8();
  }
  void Exec(const std::u16string& sql) {
    EXPECT_EQ(conn->Execute(B(sql).Get(), nullptr, dal::adExecuteNoRecords, nullptr), S_OK) << LastError();
  }
  // The default lock permits edits that are written row by row; tests pass another one for batch
  // or read-only work. The recordset is returned even when opening failed, with the failure
  // already recorded.
  Ref<dal::Recordset> Open(const std::u16string& sql, long lock = dal::adLockOptimistic) {
    Ref<dal::Recordset> rs = dal::Make<dal::Recordset>();
    com::Variant c = dal::ConnectionVariant(conn.Get());
    EXPECT_EQ(rs->Open(com::Variant::Str(sql), c, dal::adOpenStatic, lock, dal::adCmdText), S_OK) << LastError();
    return rs;
  }
};

// A field of the current row as text: its value, or another reading of it.
std::u16string Value(dal::Recordset* rs, const char16_t* field,
                     HRESULT (dal::Field::*read)(VARIANT*) = &dal::Field::get_Value) {
  // Failures come back as marker texts instead of stopping the test, so that a comparison in the
  // caller shows which step went wrong.
  Ref<dal::Fields> fields;
  rs->get_Fields(fields.Put());
  Ref<dal::Field> f;
  if (FAILED(fields->get_Item(com::Variant::Str(field), f.Put()))) return u"<no field>";
  com::Variant v;
  // The parentheses are needed: a call binds tighter than ->*, so the member has to be selected
  // before it is called.
  if (FAILED((f.Get()->*read)(&v))) return u"<no value>";
  // Tested before the conversion to text, so that a NULL cannot be mistaken for an empty string.
  if (v.vt == VT_NULL) return u"<null>";
  return v.Text();
}

// Joins the field's values with commas in cursor order, as in "pen,ink,pad". It moves the cursor:
// it starts again from the first row and leaves the recordset past the last one, so a caller that
// goes on must position it anew.
std::u16string Column(dal::Recordset* rs, const char16_t* field) {
  std::u16string all;
  rs->MoveFirst();
  VARIANT_BOOL eof = VARIANT_FALSE;
  // A failing get_EOF ends the loop too, so a recordset that did not open gives an empty text.
  while (SUCCEEDED(rs->get_EOF(&eof)) && !eof) {
    all += (all.empty() ? u"" : u",") + Value(rs, field);
    rs->MoveNext();
  }
  return all;
}

// Changes the current row in the cursor; the database sees it when the row is written. The ASSERTs
// return from this helper and not from the test, which goes on after a recorded failure.
void Put(dal::Recordset* rs, const char16_t* field, const VARIANT& v) {
  Ref<dal::Fields> fields;
  rs->get_Fields(fields.Put());
  Ref<dal::Field> f;
  ASSERT_EQ(fields->get_Item(com::Variant::Str(field), f.Put()), S_OK);
  ASSERT_EQ(f->put_Value(v), S_OK);
}

// The same checks on each database the layer serves.
struct Target {
  // Becomes the last part of the test's name, so it has to keep to letters, digits and
  // underscores. The prepared-command test also compares it with "postgresql" to choose its extra
  // steps.
  const char* name;
  // Gets the folder of the test and returns a connection string. An empty result says that the
  // database cannot be had, and the test is skipped.
  std::function<std::u16string(const std::string& dir)> connection;
};

// Runs each TEST_P body once per Target, with a connection of its own and an empty item table.
class OnEveryDatabase : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScriptDir>();
    cs_ = GetParam().connection(dir_->dir);
    // The skip returns from SetUp, and GoogleTest then leaves out the test body. That matters
    // because db_ is still null here.
    if (cs_.empty()) GTEST_SKIP() << "no PostgreSQL server could be started: " << why_;
    db_ = std::make_unique<Db>(cs_);
    // The PostgreSQL server in pg_ serves more than one test, so the table of an earlier test may
    // still be there.
    db_->Exec(u"DROP TABLE IF EXISTS item");
    db_->Exec(u"CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(40), price REAL)");
  }
  // Members are destroyed in reverse order: db_ goes first, before the folder that holds its
  // database file.
  std::unique_ptr<ScriptDir> dir_;
  std::u16string cs_;
  std::unique_ptr<Db> db_;
  // Static, like pg_, because Postgres() is called through a Target and has no fixture object to
  // store them in.
  static inline std::string why_;
  static inline std::unique_ptr<PgServer> pg_;

 public:
  static std::u16string Postgres(const std::string&) {
    // Started by the first test that asks and reused by later ones. A start that gave no server is
    // tried again by the next test, with why_ passed in for the reason.
    if (!pg_) pg_ = PgServer::Start(why_);
    if (!pg_) return u"";
    std::string cs = pg_->ConnectionString();
    // Widens byte by byte, which is right for ASCII alone. The connection strings built further
    // down are widened the same way.
    return std::u16string(cs.begin(), cs.end());
  }
  // Runs after the last test of the suite. Without it the server would stay up until static
  // objects are destroyed at exit.
  static void TearDownTestSuite() { pg_.reset(); }
};

// Builds the command with its parameters but without values. Row() fills them in, so one command
// serves for many rows.
Ref<dal::Command> Insert(Db& db) {
  Ref<dal::Command> cmd = dal::Make<dal::Command>();
  cmd->putref_ActiveConnection(db.conn.Get());
  cmd->put_CommandText(B(u"INSERT INTO item (id, name, price) VALUES (?, ?, ?)").Get());
  cmd->put_CommandType(dal::adCmdText);
  Ref<dal::Parameters> params;
  cmd->get_Parameters(params.Put());
  // Parameters are matched to the question marks by position and have no names, so this order has
  // to follow id, name, price in the statement.
  for (long type : {dal::adInteger, dal::adVarWChar, dal::adDouble}) {
    Ref<dal::Parameter> p;
    cmd->CreateParameter(nullptr, type, dal::adParamInput, 0, com::Variant::Missing(), p.Put());
    params->Append(p.Get());
  }
  return cmd;
}

// Expects a command from Insert(): the values go to indexes 0 to 2 in the order of its parameters.
// They replace those of the row before, while the statement stays the same.
void Row(dal::Command* cmd, long id, const std::u16string& name, double price) {
  Ref<dal::Parameters> params;
  cmd->get_Parameters(params.Put());
  com::Variant values[] = {com::Variant::I4(id), com::Variant::Str(name), com::Variant::R8(price)};
  for (long i = 0; i < 3; ++i) {
    Ref<dal::Parameter> p;
    params->get_Item(com::Variant::I4(i), p.Put());
    p->put_Value(values[i]);
  }
  EXPECT_EQ(cmd->Execute(nullptr, nullptr, dal::adExecuteNoRecords, nullptr), S_OK);
}

TEST_P(OnEveryDatabase, BoundValuesAreStoredAsGiven) {
  Ref<dal::Command> cmd = Insert(*db_);
  // Texts that would break a statement they were pasted into: a lone quote, a quote that closes
  // the literal and drops the table, a question mark that could pass for another parameter, double
  // quotes with a comment, and a letter outside ASCII.
  const std::u16string hostile[] = {u"O'Brien", u"x'); DROP TABLE item; --", u"?", u"\"quoted\" ; --", u"caf\u00e9"};
  long id = 1;
  for (const std::u16string& name : hostile) Row(cmd.Get(), id++, name, 1.5);
  Ref<dal::Recordset> rs = db_->Open(u"SELECT name FROM item ORDER BY id");
  EXPECT_EQ(Column(rs.Get(), u"name"), u"O'Brien,x'); DROP TABLE item; --,?,\"quoted\" ; --,caf\u00e9");
}

// Text is read back as it was written whatever its length and characters:
// short and long, plain ASCII and not, outside the basic plane.
TEST_P(OnEveryDatabase, TextIsReadAsWritten) {
  // Lengths differ by unit: 150 times U+00E9 is 150 UTF-16 units but 300 bytes in UTF-8, and
  // U+1F600 is two units and four bytes. A buffer sized in the wrong unit would cut these texts
  // short.
  const std::u16string texts[] = {u"plain", std::u16string(300, u'a'), u"caf\u00e9",
                                  std::u16string(150, u'\u00e9'), u"\U0001F600 smile"};
  // The text is pasted into a quoted literal, so an entry of the list must not contain a single
  // quote.
  for (const std::u16string& t : texts)
    EXPECT_EQ(Column(db_->Open(u"SELECT 'x" + t + u"' AS t").Get(), u"t"), u"x" + t);
}

TEST_P(OnEveryDatabase, ChangedRowsAreWrittenBackByKey) {
  Ref<dal::Command> cmd = Insert(*db_);
  Row(cmd.Get(), 1, u"pen", 1.0);
  Row(cmd.Get(), 2, u"ink", 2.0);
  Row(cmd.Get(), 3, u"pad", 3.0);
  {
    // The key is among the selected columns, so a changed row can be found again by id.
    Ref<dal::Recordset> rs = db_->Open(u"SELECT id, name, price FROM item ORDER BY id");
    rs->MoveFirst();
    rs->MoveNext();
    Put(rs.Get(), u"name", com::Variant::Str(u"ink's"));
    // Null lists mean that the fields set before are written, here the name of row 2.
    EXPECT_EQ(rs->Update(nullptr, nullptr), S_OK) << db_->LastError();
    rs->MoveLast();
    EXPECT_EQ(rs->Delete(dal::adAffectCurrent), S_OK) << db_->LastError();
    std::vector<com::Variant> fields{com::Variant::Str(u"id"), com::Variant::Str(u"name"), com::Variant::Str(u"price")};
    std::vector<com::Variant> values{com::Variant::I4(9), com::Variant::Str(u"new"), com::Variant::R8(9.5)};
    // With both lists given the new row is written by this call, without an Update. The table then
    // holds ids 1, 2 and 9, which is the order checked below.
    EXPECT_EQ(rs->AddNew(&fields, &values), S_OK) << db_->LastError();
  }
  // A second recordset reads what the database holds; the edited one could show its own copy of
  // the rows.
  Ref<dal::Recordset> check = db_->Open(u"SELECT name FROM item ORDER BY id");
  EXPECT_EQ(Column(check.Get(), u"name"), u"pen,ink's,new");
}

std::u16string Original(dal::Recordset* rs, const char16_t* field) {
  return Value(rs, field, &dal::Field::get_OriginalValue);
}

// Without the key selected, rows are found again by every value as read: the
// values an edit started from must survive moves and further edits, in batch
// mode and at once.
TEST_P(OnEveryDatabase, EditsAreMatchedByTheValuesAsReadAfterMoves) {
  Ref<dal::Command> cmd = Insert(*db_);
  Row(cmd.Get(), 1, u"pen", 1.0);
  Row(cmd.Get(), 2, u"ink", 2.0);
  Row(cmd.Get(), 3, u"pad", 3.0);
  {
    // In batch mode edits stay in the cursor across moves until UpdateBatch writes them.
    Ref<dal::Recordset> rs = db_->Open(u"SELECT name, price FROM item ORDER BY id", dal::adLockBatchOptimistic);
    rs->MoveFirst();
    Put(rs.Get(), u"name", com::Variant::Str(u"pen2"));
    ASSERT_EQ(rs->MoveNext(), S_OK) << db_->LastError();
    Put(rs.Get(), u"price", com::Variant::R8(7.0));
    ASSERT_EQ(rs->MoveFirst(), S_OK) << db_->LastError();
    EXPECT_EQ(Value(rs.Get(), u"name"), u"pen2");
    EXPECT_EQ(Original(rs.Get(), u"name"), u"pen");
    // Second edit of the same row: pen, pen2, pen3. The database still holds pen, so that must
    // remain the original value; a search for pen2 would match no row.
    Put(rs.Get(), u"name", com::Variant::Str(u"pen3"));
    ASSERT_EQ(rs->MoveLast(), S_OK) << db_->LastError();
    // Originals are kept per row: the last row was not edited and still answers with its own
    // value.
    EXPECT_EQ(Original(rs.Get(), u"name"), u"pad");
    ASSERT_EQ(rs->UpdateBatch(dal::adAffectAll), S_OK) << db_->LastError();
    rs->MoveFirst();
    EXPECT_EQ(Original(rs.Get(), u"name"), u"pen3") << "written values are the original ones from then on";
  }
  {
    Ref<dal::Recordset> rs = db_->Open(u"SELECT name, price FROM item ORDER BY id");
    // The last row and one back is row 2, which now holds ink and 7 from the batch above.
    rs->MoveLast();
    rs->MovePrevious();
    Put(rs.Get(), u"name", com::Variant::Str(u"ink2"));
    // No Update comes before this move: leaving the row writes ink2. The next edit of the row must
    // then be matched by ink2 and no longer by ink.
    ASSERT_EQ(rs->MoveFirst(), S_OK) << db_->LastError();
    ASSERT_EQ(rs->MoveNext(), S_OK);
    Put(rs.Get(), u"name", com::Variant::Str(u"ink3"));
    EXPECT_EQ(rs->Update(nullptr, nullptr), S_OK) << db_->LastError();
  }
  // Row 1 got its name and row 2 its price from the batch, row 2 its name from the second block,
  // and row 3 is untouched: pen3 with 1, ink3 with 7, pad with 3.
  Ref<dal::Recordset> check = db_->Open(u"SELECT name, price FROM item ORDER BY id");
  EXPECT_EQ(Column(check.Get(), u"name"), u"pen3,ink3,pad");
  EXPECT_EQ(Column(check.Get(), u"price"), u"1,7,3");
}

TEST_P(OnEveryDatabase, ARowChangedBehindTheCursorIsNotOverwritten) {
  Ref<dal::Command> cmd = Insert(*db_);
  Row(cmd.Get(), 1, u"pen", 1.0);
  // Without id in the selection the row is matched by name and price as read, here pen and 1.
  Ref<dal::Recordset> rs = db_->Open(u"SELECT name, price FROM item");
  // Changes the name after the cursor has read it, so the update below looks for a pen that is no
  // longer there and has to fail without writing.
  db_->Exec(u"UPDATE item SET name = 'taken'");
  rs->MoveFirst();
  Put(rs.Get(), u"price", com::Variant::R8(5.0));
  EXPECT_EQ(rs->Update(nullptr, nullptr), MakeHResult(0x80040E38));
  Ref<dal::Recordset> check = db_->Open(u"SELECT name, price FROM item");
  // No move is needed: a recordset just opened stands on its first row.
  EXPECT_EQ(Value(check.Get(), u"price"), u"1");
}

TEST_P(OnEveryDatabase, CursorsFilterSortFindAndKeepBookmarks) {
  Ref<dal::Command> cmd = Insert(*db_);
  Row(cmd.Get(), 1, u"pen", 3.0);
  Row(cmd.Get(), 2, u"Ink", 1.0);
  Row(cmd.Get(), 3, u"pad", 2.0);
  Ref<dal::Recordset> rs = db_->Open(u"SELECT id, name, price FROM item ORDER BY id", dal::adLockReadOnly);
  long count = 0;
  rs->get_RecordCount(&count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(rs->put_Sort(B(u"price DESC").Get()), S_OK);
  EXPECT_EQ(Column(rs.Get(), u"name"), u"pen,pad,Ink");
  // The star stands for any run of characters. It lets pen and pad through, and the price
  // condition then leaves pad with its 2.
  EXPECT_EQ(rs->put_Filter(com::Variant::Str(u"name LIKE 'p*' AND price < 3")), S_OK);
  EXPECT_EQ(Column(rs.Get(), u"name"), u"pad");
  EXPECT_EQ(rs->put_Filter(com::Variant::I4(dal::adFilterNone)), S_OK);
  rs->put_Sort(B(u"").Get());
  rs->MoveFirst();
  com::Variant mark;
  ASSERT_EQ(rs->get_Bookmark(&mark), S_OK);
  // The stored name is Ink, so this match also shows that the comparison ignores case. The search
  // starts at the current record, row 1, and skips none.
  EXPECT_EQ(rs->Find(B(u"name = 'ink'").Get(), 0, dal::adSearchForward, com::Variant::Missing()), S_OK);
  EXPECT_EQ(Value(rs.Get(), u"id"), u"2");
  EXPECT_EQ(rs->put_Bookmark(mark), S_OK);
  EXPECT_EQ(Value(rs.Get(), u"id"), u"1");
  // One step past the last record is allowed and gives the position adPosEOF. A further step from
  // there is the error.
  rs->MoveLast();
  rs->MoveNext();
  long pos = 0;
  rs->get_AbsolutePosition(&pos);
  EXPECT_EQ(pos, dal::adPosEOF);
  EXPECT_EQ(rs->MoveNext(), dal::adErrNoCurrentRecord);
  // Record positions count from 1, so 0 names no record.
  EXPECT_EQ(rs->put_AbsolutePosition(0), dal::adErrInvalidArgument);
  rs->MoveFirst();
  Ref<dal::Fields> fields;
  rs->get_Fields(fields.Put());
  Ref<dal::Field> f;
  fields->get_Item(com::Variant::Str(u"name"), f.Put());
  // With the read-only lock the assignment itself is refused, before an update is tried.
  EXPECT_EQ(f->put_Value(com::Variant::Str(u"x")), dal::adErrFeatureNotAvailable);
}

// A count moves from the current record unless the start names the first or
// the last record.
TEST_P(OnEveryDatabase, RelativeMovesCountFromTheirStart) {
  Ref<dal::Command> cmd = Insert(*db_);
  for (long id : {1, 2, 3}) Row(cmd.Get(), id, u"n", 1.0);
  Ref<dal::Recordset> rs = db_->Open(u"SELECT id FROM item ORDER BY id", dal::adLockReadOnly);
  const com::Variant current = com::Variant::I4(dal::adBookmarkCurrent);
  // The steps depend on each other, as each starts where the one before ended. From row 3, two
  // back is row 1 and one on is row 2. Zero from the last is row 3, and one from the first is row
  // 2.
  struct Step {
    long count;
    long start;
    const char16_t* id;
  } steps[] = {{-2, dal::adBookmarkCurrent, u"1"}, {1, dal::adBookmarkCurrent, u"2"},
               {0, dal::adBookmarkLast, u"3"},     {1, dal::adBookmarkFirst, u"2"}};
  rs->MoveLast();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.count);
    ASSERT_EQ(rs->Move(s.count, com::Variant::I4(s.start)), S_OK) << db_->LastError();
    EXPECT_EQ(Value(rs.Get(), u"id"), s.id);
  }
  // Starts from row 2, where the last step ended. Running off the front is reported through BOF
  // and not as a failure.
  EXPECT_EQ(rs->Move(-5, current), S_OK);
  VARIANT_BOOL bof = 0;
  rs->get_BOF(&bof);
  EXPECT_TRUE(bof) << "a move past the first record stops before it";
}

// A command marked Prepared is kept prepared on its connection: it runs again
// with new values, after more statements were kept than the connection
// holds, after its table changed shape and after the server dropped it.
TEST_P(OnEveryDatabase, PreparedCommandsRunAgainWhateverHappenedMeanwhile) {
  Ref<dal::Command> insert = Insert(*db_);
  insert->put_Prepared(VARIANT_TRUE);
  // The digit is made by adding the id to the character 0, which works for ids up to 9.
  for (long id = 1; id <= 3; ++id) Row(insert.Get(), id, u"n" + std::u16string(1, u'0' + id), 1.0);
  // Makes a new command on each call, so a statement can be found prepared again just through the
  // connection and its text, not through the command object. A failure comes back as text and
  // shows up in the comparison.
  auto select = [&](const std::u16string& sql, long id, const char16_t* field) {
    Ref<dal::Command> cmd = dal::Make<dal::Command>();
    cmd->putref_ActiveConnection(db_->conn.Get());
    cmd->put_CommandText(B(sql).Get());
    cmd->put_Prepared(VARIANT_TRUE);
    Ref<dal::Parameters> params;
    cmd->get_Parameters(params.Put());
    Ref<dal::Parameter> p;
    cmd->CreateParameter(nullptr, dal::adInteger, dal::adParamInput, 0, com::Variant::I4(id), p.Put());
    params->Append(p.Get());
    Ref<dal::Recordset> rs;
    HRESULT hr = cmd->Execute(nullptr, nullptr, dal::adCmdText, rs.Put());
    if (FAILED(hr) || !rs) return u"<failed: " + plat::Utf8ToU16(db_->LastError()) + u">";
    return Column(rs.Get(), field);
  };
  // The star matters: after the ALTER TABLE below, the same text has to return one column more
  // than when it was first prepared.
  const std::u16string byId = u"SELECT * FROM item WHERE id = ?";
  // Id 2 comes twice, with another id between, so a result or value left from an earlier run would
  // show.
  for (long id : {1, 2, 3, 2}) EXPECT_EQ(select(byId, id, u"name"), u"n" + std::u16string(1, u'0' + id));
  // The conditions 0 = 0 to 19 = 19 are true and leave the result alone, but they make 20
  // different texts and so 20 statements to keep.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(select(u"SELECT name FROM item WHERE id = ? AND " + plat::Utf8ToU16(std::to_string(i)) + u" = " +
                         plat::Utf8ToU16(std::to_string(i)),
                     1, u"name"),
              u"n1");
  EXPECT_EQ(select(byId, 3, u"name"), u"n3") << "after it was dropped for newer ones";
  db_->Exec(u"ALTER TABLE item ADD COLUMN note VARCHAR(10)");
  db_->Exec(u"UPDATE item SET note = 'changed'");
  EXPECT_EQ(select(byId, 2, u"note"), u"changed") << "after its table changed shape";
  // DEALLOCATE ALL is a PostgreSQL statement that drops the session's prepared statements behind
  // the layer's back, so the step is limited to that target.
  if (std::string(GetParam().name) == "postgresql") {
    db_->Exec(u"DEALLOCATE ALL");
    EXPECT_EQ(select(byId, 1, u"note"), u"changed") << "after the server dropped it";
    // The insert command was prepared before the table changed and before the drop, and still has
    // to run. It adds the fourth row that the last check expects for this database.
    Row(insert.Get(), 4, u"n4", 1.0);
  }
  EXPECT_EQ(Column(db_->Open(u"SELECT id FROM item ORDER BY id").Get(), u"id"),
            std::string(GetParam().name) == "postgresql" ? u"1,2,3,4" : u"1,2,3");
}

INSTANTIATE_TEST_SUITE_P(Databases, OnEveryDatabase,
                         ::testing::Values(Target{"sqlite",
                                                  [](const std::string& dir) {
                                                    std::string cs = "Data Source=" + dir + "/a.db";
                                                    return std::u16string(cs.begin(), cs.end());
                                                  }},
                                           Target{"odbc",
                                                  [](const std::string& dir) {
                                                    std::string cs = OdbcDataSource(dir);
                                                    return std::u16string(cs.begin(), cs.end());
                                                  }},
                                           Target{"postgresql", OnEveryDatabase::Postgres}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataAccess, FailedOpensLeaveTheirErrors) {
  // Two of the cases share E_FAIL and differ in their SQLSTATE, so both the result and the state
  // are compared.
  struct Case {
    const char* what;
    std::u16string cs;
    HRESULT hr;
    std::u16string state;
  } cases[] = {
      {"unknown provider", u"Provider=SQLOLEDB;Data Source=server", dal::adErrProviderNotFound, u"IM003"},
      {"undefined data source", u"DSN=no_such_source", E_FAIL, u"IM002"},
      {"missing folder", u"Data Source=/nonexistent/folder/x.db", E_FAIL, u"08001"},
  };
  for (const Case& c : cases) {
    Ref<dal::Connection> conn = dal::Make<dal::Connection>();
    EXPECT_EQ(conn->Open(B(c.cs).Get(), nullptr, nullptr, -1), c.hr) << c.what;
    Ref<dal::Errors> errs;
    conn->get_Errors(errs.Put());
    long n = 0;
    errs->get_Count(&n);
    // Fatal, because the code below reads item 0 and needs it to exist. A wrong count ends the
    // test, and the cases after it are not run.
    ASSERT_EQ(n, 1) << c.what;
    Ref<dal::Error> e;
    errs->get_Item(com::Variant::I4(0), e.Put());
    com::Bstr state, description;
    e->get_SQLState(state.Put());
    e->get_Description(description.Put());
    EXPECT_EQ(state.View(), c.state) << c.what;
    EXPECT_FALSE(description.View().empty()) << c.what;
    // Starts at a value other than the closed state, so a get_State that wrote nothing would not
    // pass for closed.
    long s = -1;
    conn->get_State(&s);
    EXPECT_EQ(s, dal::adStateClosed) << c.what;
  }
}

TEST(DataAccess, PasswordsAreMaskedInConnectionStrings) {
  // The mask has the same eight stars for pw and for {a;b}, so it does not tell the length. In the
  // second case the braces protect a semicolon: ending the value there would leave b} in sight.
  // The last case, without a password, comes back unchanged.
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"Provider=PostgreSQL;Host=h;Password=pw;User ID=u", u"Provider=PostgreSQL;Host=h;Password=********;User ID=u"},
      {u"DSN=x;pwd={a;b}", u"DSN=x;pwd=********"},
      {u"Data Source=a.db", u"Data Source=a.db"},
  };
  for (const Case& c : cases) EXPECT_EQ(dal::MaskPasswords(c.in), c.out);
  // Declared before the connection and so destroyed after it, which keeps the folder in place
  // while the database is open.
  ScriptDir d;
  Ref<dal::Connection> conn = dal::Make<dal::Connection>();
  std::string cs = "Data Source=" + d.path("m.db") + ";Password=hush";
  ASSERT_EQ(conn->Open(B(std::u16string(cs.begin(), cs.end())).Get(), nullptr, nullptr, -1), S_OK);
  com::Bstr seen;
  conn->get_ConnectionString(seen.Put());
  // Looks for the password itself instead of comparing the whole string, whose exact form after
  // opening does not matter here.
  EXPECT_EQ(seen.Utf8().find("hush"), std::string::npos);
}

}  // namespace
