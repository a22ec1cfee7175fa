/*
 * Reads a query's whole result into memory and writes changes back one row at a time. Read fills
 * fields_ and rows_ and sets connection_ last, so a null connection_ means closed to the other
 * methods. A query that TableOf recognises also fetches each row's rowid, which Delete and
 * WriteRow later use to find the row in the table. AddNew builds a row in added_, which stands in
 * for the current row until Update stores it. The connection is only pointed to and must stay open
 * while rows are changed.
 */
#include "linedb/ado_recordset.h"

#include <sqlite3.h>

#include <memory>
#include <regex>

#include "linedb/db_report.h"
#include "linedb/sql_name.h"
#include "platform/text.h"

namespace linedb {
namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Yields a null statement on failure, without throwing; callers test it and read the error from
// 'db' before making another call on it.
Statement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
  return Statement(st, sqlite3_finalize);
}

// The table of "Select * From <name>", whose rows may then be changed; empty
// for any other query. Only a plain name is taken, so it can be quoted.
std::string TableOf(const std::string& sql) {
  // "select * from Lines;" gives "Lines". A WHERE clause, a column list or a quoted name doesn't
  // match, and the recordset is then read-only.
  static const std::regex kSelectAll(R"(^\s*select\s+\*\s+from\s+([A-Za-z_][A-Za-z0-9_]*)\s*;?\s*$)",
                                     std::regex::icase);
  std::smatch m;
  return std::regex_match(sql, m, kSelectAll) ? m[1].str() : std::string();
}

FieldValue ColumnValue(sqlite3_stmt* st, int i) {
  // The type is asked for before any text conversion, since SQLite leaves it undefined afterwards.
  // Reals and blobs take the default branch and are held as text.
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return FieldValue::Of(static_cast<std::int64_t>(sqlite3_column_int64(st, i)));
    default: {
      const unsigned char* t = sqlite3_column_text(st, i);
      return FieldValue::Of(std::string(t ? reinterpret_cast<const char*>(t) : ""));
    }
  }
}

void Bind(sqlite3_stmt* st, int at, const FieldValue& v) {
  switch (v.kind) {
    case FieldValue::Kind::Null: sqlite3_bind_null(st, at); break;
    case FieldValue::Kind::Integer: sqlite3_bind_int64(st, at, v.integer); break;
    case FieldValue::Kind::Text:
      // 'at' counts from 1, as SQLite's parameters do. SQLITE_TRANSIENT makes SQLite copy the
      // text, so the value need not outlive the call.
      sqlite3_bind_text(st, at, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
      break;
  }
}

}  // namespace

std::string FieldValue::AsText() const {
  if (kind == Kind::Integer) return std::to_string(integer);
  return text;
}

bool CAdoRecordset::Open(CAdoConnection& connection, const std::string& sql) {
  if (Reporting(DbOperation::OpenRecordset, [&] { return Read(connection, sql); })) return true;
  // Clears whatever a failed read left behind, such as table_ or some of the rows, also when it
  // ended in an exception.
  Close();
  return false;
}

bool CAdoRecordset::Read(CAdoConnection& connection, const std::string& sql) {
  Close();
  if (!connection.IsOpen()) return false;
  sqlite3* db = connection.handle();
  table_ = TableOf(sql);
  // Rowid order stands for the order of writing, which plain SQL doesn't promise. The rowid comes
  // as an extra column 0, so 'first' is 1 below and keeps it out of fields_ and values.
  Statement st = Prepare(db, table_.empty() ? sql : "SELECT rowid, * FROM " + QuoteName(table_) + " ORDER BY rowid");
  if (!st) {
    ReportDbFailure(DbOperation::OpenRecordset, sqlite3_errmsg(db), sqlite3_errstr(sqlite3_errcode(db)));
    return false;
  }
  int first = table_.empty() ? 0 : 1;
  int columns = sqlite3_column_count(st.get());
  for (int i = first; i < columns; ++i) fields_.push_back(sqlite3_column_name(st.get(), i));
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    Row row;
    row.rowid = first ? sqlite3_column_int64(st.get(), 0) : 0;
    for (int i = first; i < columns; ++i) row.values.push_back(ColumnValue(st.get(), i));
    row.changed.assign(row.values.size(), false);
    rows_.push_back(std::move(row));
  }
  // The loop also ends on an error, such as a lock that outlasts the busy wait; the rows read so
  // far are dropped so that a partial result is never shown as the whole.
  if (rc != SQLITE_DONE) {
    ReportDbFailure(DbOperation::OpenRecordset, sqlite3_errmsg(db), sqlite3_errstr(rc));
    Close();
    return false;
  }
  connection_ = &connection;
  return true;
}

void CAdoRecordset::Close() {
  connection_ = nullptr;
  table_.clear();
  fields_.clear();
  rows_.clear();
  cursor_ = 0;
  adding_ = false;
}

long CAdoRecordset::RecordCount() const {
  long n = 0;
  // Deleted rows stay in rows_ so that the cursor and the later positions don't shift. After one
  // deletion among three rows the count is 2, while the cursor still passes over three.
  for (const Row& r : rows_) n += r.deleted ? 0 : 1;
  return n;
}

void CAdoRecordset::MoveNext() {
  if (!connection_) throw DbError("The recordset is not open.");
  // Moving from the last row to the end is allowed; only a move made when already at the end
  // throws. A deleted current row can be left this way.
  if (IsEOF()) throw DbError("Either BOF or EOF is True, or the current record has been deleted.");
  ++cursor_;
}

CAdoRecordset::Row* CAdoRecordset::Current() {
  // A row being added hides the one under the cursor, so field reads and writes go to it. The
  // pointer returned is good only until rows_ grows or is cleared.
  if (adding_) return &added_;
  if (IsEOF() || rows_[cursor_].deleted) return nullptr;
  return &rows_[cursor_];
}

void CAdoRecordset::Delete() {
  // A pending new row has no rowid yet and can't be deleted, so it counts as no current row.
  Row* row = adding_ ? nullptr : Current();
  if (!connection_ || !row) throw DbError("Either BOF or EOF is True, or the current record has been deleted.");
  if (table_.empty()) throw DbError("The rows of this query cannot be changed.");
  sqlite3* db = connection_->handle();
  Statement st = Prepare(db, "DELETE FROM " + QuoteName(table_) + " WHERE rowid=?");
  if (st) sqlite3_bind_int64(st.get(), 1, row->rowid);
  if (!st || sqlite3_step(st.get()) != SQLITE_DONE) throw DbError(sqlite3_errmsg(db));
  // Marked only after the database has deleted it; on failure the row stays current.
  row->deleted = true;
}

int CAdoRecordset::FieldIndex(const std::string& field) const {
  // The first match wins when a join returns two columns with the same name.
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (plat::IEquals(fields_[i], field)) return static_cast<int>(i);
  return -1;
}

bool CAdoRecordset::AddNew() {
  return Reporting(DbOperation::AddNew, [this] { return StartRow(); });
}

bool CAdoRecordset::StartRow() {
  if (!connection_ || table_.empty()) {
    ReportDbFailure(DbOperation::AddNew, "The rows of this query cannot be changed.",
                    sqlite3_errstr(SQLITE_READONLY));
    return false;
  }
  // Calling this again before Update throws away the values set so far. Nothing reaches the
  // database until WriteRow.
  added_ = Row{};
  added_.values.assign(fields_.size(), FieldValue{});
  added_.changed.assign(fields_.size(), false);
  adding_ = true;
  return true;
}

bool CAdoRecordset::SetFieldValue(const std::string& field, const FieldValue& value) {
  return Reporting(DbOperation::SetFieldValue, [&] { return SetField(field, value); });
}

bool CAdoRecordset::SetFieldValue(const std::string& field, const std::string& text) {
  // Digits given this way are bound as text too; the column's affinity in SQLite decides how they
  // are stored, while the row in memory keeps the text.
  return Reporting(DbOperation::SetFieldValue, [&] { return SetField(field, FieldValue::Of(text)); });
}

bool CAdoRecordset::SetField(const std::string& field, const FieldValue& value) {
  int i = FieldIndex(field);
  // An unknown field is reported ahead of a missing row when both apply. The table isn't checked
  // here, so a read-only query's row can be changed in memory, but WriteRow will refuse it.
  Row* row = connection_ ? Current() : nullptr;
  if (i < 0 || !row) {
    ReportDbFailure(DbOperation::SetFieldValue,
                    i < 0 ? "Item cannot be found in the collection: " + field : "There is no current record.",
                    sqlite3_errstr(SQLITE_NOTFOUND));
    return false;
  }
  row->values[i] = value;
  // WriteRow sends only flagged columns, so setting a value equal to the old one still writes it.
  row->changed[i] = true;
  return true;
}

bool CAdoRecordset::GetFieldValue(const std::string& field, FieldValue& value) {
  return Reporting(DbOperation::GetFieldValue, [&] { return GetField(field, value); });
}

bool CAdoRecordset::GetField(const std::string& field, FieldValue& value) {
  int i = FieldIndex(field);
  Row* row = connection_ ? Current() : nullptr;
  if (i < 0 || !row) {
    ReportDbFailure(DbOperation::GetFieldValue,
                    i < 0 ? "Item cannot be found in the collection: " + field : "There is no current record.",
                    sqlite3_errstr(SQLITE_NOTFOUND));
    return false;
  }
  value = row->values[i];
  return true;
}

bool CAdoRecordset::Update() {
  return Reporting(DbOperation::Update, [this] { return WriteRow(); });
}

bool CAdoRecordset::WriteRow() {
  // A read-only query ends up here as well and gets the same message as a missing row.
  Row* row = connection_ && !table_.empty() ? Current() : nullptr;
  if (!row) {
    ReportDbFailure(DbOperation::Update, "There is no current record.", sqlite3_errstr(SQLITE_NOTFOUND));
    return false;
  }
  std::string names, marks;
  std::vector<const FieldValue*> values;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (!row->changed[i]) continue;
    // With A and B changed, an insert collects "A","B" and the marks ?,? while an update collects
    // "A"=?,"B"=? and ignores the marks. 'values' is still empty for the first changed column,
    // which is how the comma is left out.
    names += (values.empty() ? "" : ",") + QuoteName(fields_[i]) + (adding_ ? "" : "=?");
    marks += values.empty() ? "?" : ",?";
    values.push_back(&row->values[i]);
  }
  // SQLite has no syntax for an empty column list, so a new row with nothing set needs DEFAULT
  // VALUES. Columns left out of an insert get the table's defaults, while the row in memory keeps
  // null for them.
  std::string sql = adding_ ? (values.empty() ? "INSERT INTO " + QuoteName(table_) + " DEFAULT VALUES"
                                              : "INSERT INTO " + QuoteName(table_) + "(" + names + ") VALUES(" + marks + ")")
                            : "UPDATE " + QuoteName(table_) + " SET " + names + " WHERE rowid=?";
  // Without changes the UPDATE text would have an empty SET list, so this must return before it is
  // prepared.
  if (!adding_ && values.empty()) return true;
  sqlite3* db = connection_->handle();
  Statement st = Prepare(db, sql);
  for (std::size_t i = 0; st && i < values.size(); ++i) Bind(st.get(), static_cast<int>(i) + 1, *values[i]);
  // The rowid follows the values: with two changed columns it is parameter 3.
  if (st && !adding_) sqlite3_bind_int64(st.get(), static_cast<int>(values.size()) + 1, row->rowid);
  int rc = st ? sqlite3_step(st.get()) : sqlite3_errcode(db);
  // On failure the changed flags and adding_ stay as they are, so the caller can correct a value
  // and call Update again.
  if (rc != SQLITE_DONE) {
    ReportDbFailure(DbOperation::Update, sqlite3_errmsg(db), sqlite3_errstr(rc));
    return false;
  }
  // For a new row 'row' points at added_, so the flags have to be cleared before added_ is moved
  // into rows_.
  row->changed.assign(row->changed.size(), false);
  if (adding_) {
    // Read before any other insert on this connection can replace it; later updates and deletes of
    // the row depend on it.
    added_.rowid = sqlite3_last_insert_rowid(db);
    rows_.push_back(std::move(added_));
    // The new row becomes the current one, so the cursor leaves its old place and the next
    // MoveNext reaches the end.
    cursor_ = rows_.size() - 1;
    adding_ = false;
  }
  return true;
}

}  // namespace linedb
