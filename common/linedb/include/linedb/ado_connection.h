// A connection to a line database. Failures to open are shown in a box and
// reported as false; the caller decides whether to go on.
#pragma once
#include <string>

struct sqlite3;

namespace linedb {

class CAdoConnection {
 public:
  CAdoConnection() = default;
  ~CAdoConnection();
  CAdoConnection(const CAdoConnection&) = delete;
  CAdoConnection& operator=(const CAdoConnection&) = delete;

  // Opens an existing database: 'file' (found without regard to case), or
  // the "Data Source=" of a non-empty connection string. Never creates one.
  bool Open(const std::string& file, bool readOnly, const std::string& connectionString = {});
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // One transaction around a rewrite, so a table is rewritten whole or not
  // at all. Failures throw DbError.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  sqlite3* handle() const { return db_; }

 private:
  void Execute(const char* sql);
  sqlite3* db_ = nullptr;
};

// The "Data Source" value of "key=value;..." (keys without regard to case),
// or empty.
std::string DataSourceOf(const std::string& connectionString);

}  // namespace linedb
