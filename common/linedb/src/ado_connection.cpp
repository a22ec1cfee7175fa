/*
 * Opens and closes the SQLite handle behind a line database and runs its transactions. Both ways
 * of opening pass through Opened, which checks the library version, drops any earlier connection
 * and runs the body under Reporting; OpenSource does the work and throws DbFailure, which
 * Reporting turns into a box. The version check and the busy hook are process-wide, shared by all
 * connections. Transaction calls go through Execute, which throws DbError instead of showing a
 * box.
 */
#include "linedb/ado_connection.h"

#include <sqlite3.h>

#include "linedb/db_report.h"
#include "linedb/version_check.h"
#include "platform/path.h"
#include "platform/text.h"

namespace linedb {
namespace {

// For a string of blanks only, the first erase removes everything; the second then gets npos + 1,
// which is 0, and is harmless on the empty string.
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

std::function<void()>& BusyWaitHook() {
  static std::function<void()> hook;
  return hook;
}

// SQLite's timed wait (growing pauses up to kBusyMs in all), with the hook
// told of each round.
int WaitWhileBusy(void*, int round) {
  static constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  constexpr int kCount = sizeof kPauses / sizeof kPauses[0];
  // SQLite passes only the round number, so the time spent is added up again from the table. The
  // twelve pauses make 328 ms and later rounds add 100 each: round 58 has waited 4928 and sleeps
  // once more, round 59 finds 5028 and gives up, and the statement fails as busy.
  int waited = 0;
  for (int i = 0; i < round; ++i) waited += kPauses[i < kCount ? i : kCount - 1];
  if (waited >= kBusyMs) return 0;
  if (BusyWaitHook()) BusyWaitHook()();
  sqlite3_sleep(kPauses[round < kCount ? round : kCount - 1]);
  return 1;
}

}  // namespace

void SetBusyWaitHook(std::function<void()> hook) { BusyWaitHook() = std::move(hook); }

std::string DataSourceOf(const std::string& connectionString) {
  std::size_t at = 0;
  while (at <= connectionString.size()) {
    std::size_t end = connectionString.find(';', at);
    if (end == std::string::npos) end = connectionString.size();
    // In "Provider=p;Data Source = a.mdb" the first part ends at 10 and the second starts at 11,
    // giving "a.mdb". The first matching key wins, and only the first '=' splits a part, so a
    // value may contain more.
    std::string part = connectionString.substr(at, end - at);
    std::size_t eq = part.find('=');
    if (eq != std::string::npos && plat::IEquals(Trim(part.substr(0, eq)), "Data Source"))
      return Trim(part.substr(eq + 1));
    at = end + 1;
  }
  return {};
}

CAdoConnection::~CAdoConnection() { Close(); }

template <class OpenBody>
bool CAdoConnection::Opened(OpenBody&& open) {
  if (!ProcessVersionCheck().Passes(LibraryVersion())) return false;
  Close();
  if (Reporting(DbOperation::OpenConnection, open)) return true;
  // SQLite can hand back a handle even when opening fails, and OpenSource leaves it in db_ for the
  // error text; it is released here.
  Close();
  return false;
}

bool CAdoConnection::Open(const std::string& file, bool readOnly, const std::string& connectionString) {
  return Opened([&] {
    std::string source = connectionString.empty() ? file : DataSourceOf(connectionString);
    // SQLite would take an empty name as a request for a private temporary database, so it is
    // refused first.
    if (source.empty())
      throw DbFailure{"The connection string names no Data Source.", sqlite3_errstr(SQLITE_CANTOPEN)};
    OpenSource(source, readOnly);
    return true;
  });
}

bool CAdoConnection::OpenFile(const std::string& file, bool readOnly) {
  return Opened([&] {
    OpenSource(file, readOnly);
    // A quoted column that is missing must fail, not read as its own name.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    return true;
  });
}


void CAdoConnection::OpenSource(const std::string& source, bool readOnly) {
  std::string onDisk = plat::ResolvePath(source);
  // An unresolved name is still passed on, so that SQLite's own failure is reported with the path.
  // Neither flag below includes SQLITE_OPEN_CREATE, so a missing file is an error.
  if (onDisk.empty()) onDisk = plat::NormalizeSeparators(source);
  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  int rc = sqlite3_open_v2(onDisk.c_str(), &db_, flags, nullptr);
  // Opening is lazy: a file that is no database shows on the first read,
  // which already waits for a lock another process holds.
  if (rc == SQLITE_OK) sqlite3_busy_handler(db_, WaitWhileBusy, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK)
    throw DbFailure{"Cannot open the database " + onDisk + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)),
                    sqlite3_errstr(rc)};
  file_ = onDisk;
}

void CAdoConnection::Close() {
  // Statements prepared on this handle must be finalized before this point, as sqlite3_close
  // refuses while one is left.
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  file_.clear();
}

void CAdoConnection::Execute(const char* sql) {
  if (!db_) throw DbError("The connection is not open.");
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
}

// IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
// halfway through a rewrite.
void CAdoConnection::BeginTrans() { Execute("BEGIN IMMEDIATE"); }
void CAdoConnection::CommitTrans() { Execute("COMMIT"); }
void CAdoConnection::RollbackTrans() {
  // SQLite ends a transaction by itself after some errors; autocommit is then on again and a
  // ROLLBACK would fail.
  if (db_ && !sqlite3_get_autocommit(db_)) Execute("ROLLBACK");
}

}  // namespace linedb
