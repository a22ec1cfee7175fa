#include "linedb/line_config.h"

#include <sqlite3.h>

#include <limits>
#include <memory>

#include "linedb/db_report.h"
#include "linedb/line_schema.h"
#include "linedb/sql_name.h"

namespace linedb {
namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// What went wrong in one step: the box's operation, its description (the
// file's name first) and SQLite's result code.
struct Failure {
  DbOperation op;
  std::string description;
  int code;
};

// One pass over the connection: every statement reports its failure with the
// file's name, in the words of the record operation that failed: a missing
// table fails the opening of the record, a missing column the getting or
// setting of a field value, and a step the pass's own operation (reading the
// rows opens the record; writing one updates).
class Pass {
 public:
  Pass(CAdoConnection& db, DbOperation field, DbOperation step)
      : db_(db.handle()), file_(db.FileName()), field_(field), step_(step) {}

  [[noreturn]] void Fail(DbOperation op, const std::string& what, int code) const {
    throw Failure{op, file_ + ": " + what, code};
  }
  [[noreturn]] void Fail() const { Fail(step_, sqlite3_errmsg(db_), sqlite3_extended_errcode(db_)); }

  Statement Prepare(const std::string& sql) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      std::string what = sqlite3_errmsg(db_);
      int code = sqlite3_extended_errcode(db_);
      if (what.find("no such table") != std::string::npos) Fail(DbOperation::OpenRecordset, what, code);
      if (what.find("column") != std::string::npos) Fail(field_, what, code);
      Fail();
    }
    return Statement(st, sqlite3_finalize);
  }
  void Execute(const std::string& sql) const { Run(Prepare(sql).get()); }
  // Steps a statement that returns rows; false at its end.
  bool Row(sqlite3_stmt* st) const {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  // Runs a statement that returns none and makes it ready to run again.
  void Run(sqlite3_stmt* st) const {
    if (sqlite3_step(st) != SQLITE_DONE) Fail();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  void Rollback() const {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_;
  std::string file_;
  DbOperation field_, step_;
};

std::string Text(sqlite3_stmt* st, int column) {
  const unsigned char* t = sqlite3_column_text(st, column);
  return t ? reinterpret_cast<const char*>(t) : std::string();
}

void Bind(sqlite3_stmt* st, int at, const std::string& text) {
  sqlite3_bind_text(st, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// "SELECT <columns> FROM <table> ORDER BY rowid": rows in the order written.
Statement SelectInOrder(const Pass& pass, const char* table, std::initializer_list<const char*> columns) {
  std::string sql = "SELECT ";
  const char* sep = "";
  for (const char* c : columns) {
    sql += sep + QuoteName(c);
    sep = ",";
  }
  return pass.Prepare(sql + " FROM " + QuoteName(table) + " ORDER BY rowid");
}

std::vector<std::string> ReadTexts(const Pass& pass, const char* table, const char* column) {
  std::vector<std::string> out;
  Statement st = SelectInOrder(pass, table, {column});
  while (pass.Row(st.get())) out.push_back(Text(st.get(), 0));
  return out;
}

std::int32_t LineNumberOf(const Pass& pass, sqlite3_stmt* st, std::size_t row) {
  sqlite3_int64 n = sqlite3_column_int64(st, 0);
  if (sqlite3_column_type(st, 0) != SQLITE_INTEGER || n < std::numeric_limits<std::int32_t>::min() ||
      n > std::numeric_limits<std::int32_t>::max())
    pass.Fail(DbOperation::GetFieldValue,
              std::string(kLineNumber) + " \"" + Text(st, 0) + "\" of row " + std::to_string(row + 1) + " of " +
                  kLineAssignment + " is not a 32-bit trunk number.",
              SQLITE_MISMATCH);
  return static_cast<std::int32_t>(n);
}

std::vector<LineRow> ReadLines(const Pass& pass) {
  std::vector<LineRow> out;
  Statement st = SelectInOrder(pass, kLineAssignment, {kLineNumber, kLineProgramType, kProgram});
  while (pass.Row(st.get())) out.push_back({LineNumberOf(pass, st.get(), out.size()), Text(st.get(), 1), Text(st.get(), 2)});
  return out;
}

std::vector<NumberRow> ReadNumbers(const Pass& pass) {
  std::vector<NumberRow> out;
  Statement st = SelectInOrder(pass, kVariableLineAssignment,
                               {kNumberType, kTelephoneNumber, kTelephoneNumberDisplay, kProgram});
  while (pass.Row(st.get())) out.push_back({Text(st.get(), 0), Text(st.get(), 1), Text(st.get(), 2), Text(st.get(), 3)});
  return out;
}

// A table without its row reads as one blank, after its box (shown once the
// read has ended, so no box waits with the database locked).
std::string ReadDefault(const Pass& pass, const char* table, std::vector<Failure>& notes) {
  std::vector<std::string> rows = ReadTexts(pass, table, kProgram);
  if (!rows.empty()) return rows.front();
  notes.push_back({DbOperation::GetFieldValue, std::string(table) + " has no row.", SQLITE_NOTFOUND});
  return " ";
}

void WriteLines(const Pass& pass, const std::vector<LineRow>& lines) {
  pass.Execute("DELETE FROM " + QuoteName(kLineAssignment));
  Statement st = pass.Prepare("INSERT INTO " + QuoteName(kLineAssignment) + "(" + QuoteName(kLineNumber) + "," +
                              QuoteName(kLineProgramType) + "," + QuoteName(kProgram) + ") VALUES(?,?,?)");
  for (const LineRow& r : lines) {
    sqlite3_bind_int(st.get(), 1, r.number);
    Bind(st.get(), 2, r.programType);
    Bind(st.get(), 3, r.program);
    pass.Run(st.get());
  }
}

void WriteNumbers(const Pass& pass, const std::vector<NumberRow>& numbers) {
  pass.Execute("DELETE FROM " + QuoteName(kVariableLineAssignment));
  Statement st = pass.Prepare("INSERT INTO " + QuoteName(kVariableLineAssignment) + "(" + QuoteName(kNumberType) + "," +
                              QuoteName(kTelephoneNumber) + "," + QuoteName(kTelephoneNumberDisplay) + "," +
                              QuoteName(kProgram) + ") VALUES(?,?,?,?)");
  for (const NumberRow& r : numbers) {
    Bind(st.get(), 1, r.numberType);
    Bind(st.get(), 2, r.telephoneNumber);
    Bind(st.get(), 3, r.telephoneNumberDisplay);
    Bind(st.get(), 4, r.program);
    pass.Run(st.get());
  }
}

// The first row carries the default; a table without one gets it, so the
// choice is never lost.
void WriteDefault(const Pass& pass, const char* table, const std::string& program) {
  Statement update = pass.Prepare("UPDATE " + QuoteName(table) + " SET " + QuoteName(kProgram) +
                                  "=? WHERE rowid=(SELECT min(rowid) FROM " + QuoteName(table) + ")");
  Bind(update.get(), 1, program);
  pass.Run(update.get());
  if (sqlite3_changes(pass.handle()) > 0) return;
  Statement insert = pass.Prepare("INSERT INTO " + QuoteName(table) + "(" + QuoteName(kProgram) + ") VALUES(?)");
  Bind(insert.get(), 1, program);
  pass.Run(insert.get());
}

bool Report(const Pass& pass, const Failure& f) {
  pass.Rollback();
  ReportDbFailure(f.op, f.description, sqlite3_errstr(f.code));
  return false;
}

}  // namespace

bool LoadLineConfig(CAdoConnection& db, LineConfigTables& out) {
  if (!db.IsOpen()) return false;
  Pass pass(db, DbOperation::GetFieldValue, DbOperation::OpenRecordset);
  std::vector<Failure> notes;
  try {
    pass.Execute("BEGIN");
    LineConfigTables read;
    read.programs = ReadTexts(pass, kPrograms, kProgram);
    read.programTypes = ReadTexts(pass, kProgramTypes, kLineProgramType);
    read.lines = ReadLines(pass);
    read.numbers = ReadNumbers(pass);
    read.defaultAniProgram = ReadDefault(pass, kDefaultANIProgram, notes);
    read.defaultDnisProgram = ReadDefault(pass, kDefaultDNISProgram, notes);
    pass.Execute("COMMIT");
    out = std::move(read);
    for (const Failure& f : notes) ReportDbFailure(f.op, db.FileName() + ": " + f.description, sqlite3_errstr(f.code));
    return true;
  } catch (const Failure& f) {
    return Report(pass, f);
  }
}

bool SaveLineConfig(CAdoConnection& db, const LineConfigTables& in) {
  if (!db.IsOpen()) return false;
  Pass pass(db, DbOperation::SetFieldValue, DbOperation::Update);
  try {
    pass.Execute("BEGIN IMMEDIATE");
    WriteLines(pass, in.lines);
    WriteNumbers(pass, in.numbers);
    WriteDefault(pass, kDefaultANIProgram, in.defaultAniProgram);
    WriteDefault(pass, kDefaultDNISProgram, in.defaultDnisProgram);
    pass.Execute("COMMIT");
    return true;
  } catch (const Failure& f) {
    return Report(pass, f);
  }
}

}  // namespace linedb
