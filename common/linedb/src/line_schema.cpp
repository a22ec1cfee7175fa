/*
 * Defines the tables of a line configuration database and creates new database files from them.
 * The column arrays feed kTables, which LineTables hands out and CreateStatements turns into SQL.
 * CreateLineDatabase makes the file first and then runs that SQL in it.
 */
#include "linedb/line_schema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linedb/sql_name.h"

namespace linedb {
namespace {

// The program is the one column here that may be NULL; the line number and program type are
// required.
constexpr ColumnDef kLineAssignmentColumns[] = {
    {kLineNumber, "INTEGER", true}, {kLineProgramType, "TEXT", true}, {kProgram, "TEXT", false}};
constexpr ColumnDef kVariableColumns[] = {{kNumberType, "TEXT", true},
                                          {kTelephoneNumber, "TEXT", true},
                                          {kTelephoneNumberDisplay, "TEXT", true},
                                          {kProgram, "TEXT", true}};
// Three tables share this definition, so a change here alters all of them. The seed rows name no
// columns, so a second column would make their inserts fail.
constexpr ColumnDef kProgramColumns[] = {{kProgram, "TEXT", true}};
constexpr ColumnDef kProgramTypeColumns[] = {{kLineProgramType, "TEXT", true}};

constexpr TableDef kTables[] = {
    {kLineAssignment, kLineAssignmentColumns}, {kVariableLineAssignment, kVariableColumns},
    {kDefaultANIProgram, kProgramColumns},     {kDefaultDNISProgram, kProgramColumns},
    {kPrograms, kProgramColumns},              {kProgramTypes, kProgramTypeColumns},
};

// The rows of a new database; the program types are never written afterwards.
constexpr const char* kSeedRows =
    "INSERT INTO ProgramTypes VALUES('Fixed'),('ANI'),('DNIS');"
    "INSERT INTO DefaultANIProgram VALUES('CallNotAnswered');"
    "INSERT INTO DefaultDNISProgram VALUES('CallNotAnswered');";

// Tables and seed rows share one transaction, so a failing statement leaves none of them
// committed. The seed rows come last because their tables must exist by then.
std::string CreateStatements() {
  std::string sql = "BEGIN;";
  for (const TableDef& t : kTables) {
    sql += "CREATE TABLE " + QuoteName(t.name) + "(";
    const char* sep = "";
    for (const ColumnDef& c : t.columns) {
      sql += sep + QuoteName(c.name) + " " + c.type + (c.notNull ? " NOT NULL" : "");
      sep = ",";
    }
    sql += ");";
  }
  return sql + kSeedRows + "COMMIT;";
}

}  // namespace

// The span points into a static array, so it stays valid for the whole run.
std::span<const TableDef> LineTables() { return kTables; }

std::string SelectAll(const char* table) { return std::string("Select * From ") + table; }

bool CreateLineDatabase(const std::string& path, std::string& error) {
  // An empty file is an empty database: made here, so that a file put under
  // the name since it was chosen is never taken over.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno == EEXIST ? path + " exists already" : path + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE the open fails if the file made above has gone.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  char* message = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, CreateStatements().c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // Takes the most specific text there is: the message from sqlite3_exec, then the handle's, and
    // the general text for the code if there is no handle. It must be copied before the close,
    // which ends the handle's message.
    error = message ? message : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_free(message);
  }
  // Closed after a failure too, since a failed open can still return a handle; closing also rolls
  // back an unfinished transaction.
  sqlite3_close(db);
  return rc == SQLITE_OK;
}

}  // namespace linedb
