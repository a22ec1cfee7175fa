// A connection to a line database. Failures to open, an exception included,
// are shown in a box and reported as false; the caller decides whether to
// go on.
#pragma once
#include <functional>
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
  // The same for a file, where a missing column is an error. Read-only opens
  // never write the file.
  bool OpenFile(const std::string& file, bool readOnly);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  // The file on disk the open connection reads, for messages.
  const std::string& FileName() const { return file_; }

  // One transaction around a rewrite, so a table is rewritten whole or not
  // at all. Failures throw DbError.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  sqlite3* handle() const { return db_; }

 private:
  // The version check, then 'open' inside the opening's error box; a failed
  // open leaves the connection closed.
  template <class OpenBody>
  bool Opened(OpenBody&& open);
  // Throws DbFailure when the source cannot be opened.
  void OpenSource(const std::string& source, bool readOnly);
  void Execute(const char* sql);
  sqlite3* db_ = nullptr;
  std::string file_;
};

// Another connection's lock is waited for (up to five seconds) from the
// first statement on; 'hook' is told of each wait (tests; null: none).
void SetBusyWaitHook(std::function<void()> hook);

// The "Data Source" value of "key=value;..." (keys without regard to case),
// or empty.
std::string DataSourceOf(const std::string& connectionString);

}  // namespace linedb
