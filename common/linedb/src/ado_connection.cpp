#include "linedb/ado_connection.h"

#include <sqlite3.h>

#include "linedb/db_report.h"
#include "linedb/version_check.h"
#include "platform/path.h"
#include "platform/text.h"

namespace linedb {
namespace {

std::string Trim(std::string s) {
  const char* blanks = " \t";
  s.erase(0, s.find_first_not_of(blanks));
  s.erase(s.find_last_not_of(blanks) + 1);
  return s;
}

VersionCheck& ProcessVersionCheck() {
  static VersionCheck check;
  return check;
}

constexpr int kBusyMs = 5000;

}  // namespace

std::string DataSourceOf(const std::string& connectionString) {
  std::size_t at = 0;
  while (at <= connectionString.size()) {
    std::size_t end = connectionString.find(';', at);
    if (end == std::string::npos) end = connectionString.size();
    std::string part = connectionString.substr(at, end - at);
    std::size_t eq = part.find('=');
    if (eq != std::string::npos && plat::IEquals(Trim(part.substr(0, eq)), "Data Source"))
      return Trim(part.substr(eq + 1));
    at = end + 1;
  }
  return {};
}

CAdoConnection::~CAdoConnection() { Close(); }

bool CAdoConnection::Open(const std::string& file, bool readOnly, const std::string& connectionString) {
  if (!ProcessVersionCheck().Passes(sqlite3_libversion())) return false;
  Close();
  std::string source = connectionString.empty() ? file : DataSourceOf(connectionString);
  if (source.empty()) {
    ReportDbFailure(DbOperation::OpenConnection, "The connection string names no Data Source.",
                    sqlite3_errstr(SQLITE_CANTOPEN));
    return false;
  }
  std::string onDisk = plat::ResolvePath(source);
  if (onDisk.empty()) onDisk = plat::NormalizeSeparators(source);
  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  int rc = sqlite3_open_v2(onDisk.c_str(), &db_, flags, nullptr);
  // Opening is lazy: a file that is no database shows on the first read.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string description = "Cannot open the database " + onDisk + ": " +
                              (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    ReportDbFailure(DbOperation::OpenConnection, description, sqlite3_errstr(rc));
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyMs);
  return true;
}

void CAdoConnection::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void CAdoConnection::Execute(const char* sql) {
  if (!db_) throw DbError("The connection is not open.");
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
}

void CAdoConnection::BeginTrans() { Execute("BEGIN IMMEDIATE"); }
void CAdoConnection::CommitTrans() { Execute("COMMIT"); }
void CAdoConnection::RollbackTrans() {
  if (db_ && !sqlite3_get_autocommit(db_)) Execute("ROLLBACK");
}

}  // namespace linedb
