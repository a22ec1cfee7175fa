// One SQLite statement of the catalog and the schema: every failure of the
// library throws DbFailure with its message and its code's text.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace linedb {

class SqlStatement {
 public:
  SqlStatement(sqlite3* db, const std::string& sql);
  ~SqlStatement();
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  SqlStatement& Bind(int at, const std::string& text);
  // The next row; false after the last.
  bool Row();
  // A statement that returns no rows.
  void Run();
  std::string Text(int column) const;

 private:
  [[noreturn]] void Fail() const;
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

// Runs one statement that returns no rows.
void RunSql(sqlite3* db, const std::string& sql);

// Runs 'change' inside a savepoint: its statements take effect together or,
// when one fails, not at all.
template <class Change>
void Atomically(sqlite3* db, Change&& change) {
  RunSql(db, "SAVEPOINT catalog");
  try {
    change();
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK TO catalog; RELEASE catalog", nullptr, nullptr, nullptr);
    throw;
  }
  RunSql(db, "RELEASE catalog");
}

}  // namespace linedb
