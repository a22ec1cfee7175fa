/*
 * Wraps a prepared SQLite statement from compiling to finalizing, and turns each failed step into
 * a DbFailure taken from the connection's last error.
 */
#include "sql_statement.h"

#include "linedb/db_report.h"

namespace linedb {

SqlStatement::SqlStatement(sqlite3* db, const std::string& sql) : db_(db) {
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st_, nullptr) != SQLITE_OK) Fail();
}

SqlStatement::~SqlStatement() { sqlite3_finalize(st_); }

SqlStatement& SqlStatement::Bind(int at, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go before the
  // statement runs.
  if (sqlite3_bind_text(st_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) Fail();
  return *this;
}

bool SqlStatement::Row() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) Fail();
  return false;
}

void SqlStatement::Run() {
  while (Row()) {
  }
}

std::string SqlStatement::Text(int column) const {
  const unsigned char* t = sqlite3_column_text(st_, column);
  // A NULL column reads as an empty string, so callers cannot tell the two apart.
  return t ? reinterpret_cast<const char*>(t) : std::string();
}

void SqlStatement::Fail() const {
  throw DbFailure{sqlite3_errmsg(db_), sqlite3_errstr(sqlite3_extended_errcode(db_))};
}

void RunSql(sqlite3* db, const std::string& sql) { SqlStatement(db, sql).Run(); }

}  // namespace linedb
