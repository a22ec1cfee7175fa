// The direct client beside the plug-in: the benchmark's statements through
// the database's own client library, each prepared once and bound per row,
// with the plug-in benchmark's printed result (rows read, rows that hold the
// name written for their key, characters read) and each phase's time.
//   dbplug_direct sqlite <database file> <rows> <select passes>
//   dbplug_direct postgresql <connection keywords> <rows> <select passes>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Totals over one select phase. For id 7, the value "name 7" adds 1 to read, 1 to matched and 6 to
// chars; any other text adds to read and chars only. The expected name is built for each row, so
// that cost is part of the select time.
struct Tally {
  long read = 0, matched = 0, chars = 0;
  void Add(long id, const char* value, std::size_t length) {
    ++read;
    chars += static_cast<long>(length);
    if (("name " + std::to_string(id)) == std::string_view(value, length)) ++matched;
  }
};

long Micros(Clock::time_point from) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - from).count());
}

// std::exit does not unwind the stack, so a client object living in main is not destroyed on this
// path.
[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "dbplug_direct: %s\n", what.c_str());
  std::exit(1);
}

constexpr const char* kCreate = "CREATE TABLE bench (id INTEGER PRIMARY KEY, name VARCHAR(40))";

class Sqlite {
 public:
  explicit Sqlite(const char* path) {
    if (sqlite3_open(path, &db_) != SQLITE_OK) Die(sqlite3_errmsg(db_));
  }
  ~Sqlite() {
    // The statement goes first: sqlite3_close refuses to close a connection that still has
    // unfinalized statements. Finalizing a null statement does nothing.
    sqlite3_finalize(st_);
    sqlite3_close(db_);
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db_));
  }
  void Prepare(const char* sql) {
    // Drops the statement of the previous phase; on the first call st_ is null and this has no
    // effect.
    sqlite3_finalize(st_);
    if (sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db_));
  }
  void Insert(long id) {
    std::string name = "name " + std::to_string(id);
    sqlite3_bind_int64(st_, 1, id);
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, so name has to live
    // until the step below is done. The binding outlasts this call, but the next Insert binds
    // again before it steps.
    sqlite3_bind_text(st_, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    if (sqlite3_step(st_) != SQLITE_DONE) Die(sqlite3_errmsg(db_));
    // A stepped statement must be reset before new values can be bound to it.
    sqlite3_reset(st_);
  }
  void Select(long id, Tally& t) {
    sqlite3_bind_int64(st_, 1, id);
    int rc;
    // The column's text stays valid only until the next step or reset, so Add uses it at once. An
    // id without a row goes straight to SQLITE_DONE and adds nothing.
    while ((rc = sqlite3_step(st_)) == SQLITE_ROW)
      t.Add(id, reinterpret_cast<const char*>(sqlite3_column_text(st_, 0)),
            static_cast<std::size_t>(sqlite3_column_bytes(st_, 0)));
    if (rc != SQLITE_DONE) Die(sqlite3_errmsg(db_));
    sqlite3_reset(st_);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
};

class Postgres {
 public:
  explicit Postgres(const char* keywords) : pg_(PQconnectdb(keywords)) {
    if (PQstatus(pg_) != CONNECTION_OK) Die(PQerrorMessage(pg_));
  }
  ~Postgres() { PQfinish(pg_); }
  void Exec(const char* sql) { Check(PQexec(pg_, sql), PGRES_COMMAND_OK); }
  // The unnamed statement: each Prepare replaces the one before.
  void Prepare(const char* sql) { Check(PQprepare(pg_, "", sql, 0, nullptr), PGRES_COMMAND_OK); }
  // Both parameters travel as text. The null lengths and formats say so, and the server converts
  // the key to the column's integer type.
  void Insert(long id) {
    std::string key = std::to_string(id), name = "name " + key;
    const char* values[] = {key.c_str(), name.c_str()};
    Check(PQexecPrepared(pg_, "", 2, values, nullptr, nullptr, 0), PGRES_COMMAND_OK);
  }
  void Select(long id, Tally& t) {
    std::string key = std::to_string(id);
    const char* values[] = {key.c_str()};
    PGresult* r = PQexecPrepared(pg_, "", 1, values, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) Die(PQerrorMessage(pg_));
    for (int row = 0; row < PQntuples(r); ++row)
      t.Add(id, PQgetvalue(r, row, 0), static_cast<std::size_t>(PQgetlength(r, row, 0)));
    // The values given to Add point into the result, so it is cleared only after the last row.
    PQclear(r);
  }

 private:
  // Takes ownership of the result and clears it on both paths. The message comes from the
  // connection, so it is still there after PQclear. A null result reads as a fatal error and so
  // fails the test.
  void Check(PGresult* r, ExecStatusType want) {
    bool ok = PQresultStatus(r) == want;
    PQclear(r);
    if (!ok) Die(PQerrorMessage(pg_));
  }
  PGconn* pg_;
};

// Runs the same phases for either client. The table is created anew before the insert is prepared,
// because a statement can only be prepared against an existing table. With 1000 rows and 3 passes,
// a full run prints read 3000 and matched 3000.
template <class Db>
int Run(Db& db, const char* insert, const char* select, long rows, long passes) {
  db.Exec("DROP TABLE IF EXISTS bench");
  db.Exec(kCreate);
  db.Prepare(insert);
  auto t0 = Clock::now();
  // No transaction is opened, so each insert commits on its own and the insert time includes that
  // many commits.
  for (long i = 0; i < rows; ++i) db.Insert(i);
  long insertUs = Micros(t0);
  // Prepared between the two timings, so its cost falls into neither phase.
  db.Prepare(select);
  Tally t;
  t0 = Clock::now();
  for (long p = 0; p < passes; ++p)
    for (long i = 0; i < rows; ++i) db.Select(i, t);
  long selectUs = Micros(t0);
  // A failed statement ends the program (Die): none failed when it prints.
  std::printf("insert_us %ld select_us %ld read %ld matched %ld chars %ld failed 0\n", insertUs, selectUs, t.read,
              t.matched, t.chars);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) Die("usage: dbplug_direct sqlite|postgresql <database> <rows> <select passes>");
  long rows = std::atol(argv[3]), passes = std::atol(argv[4]);
  // atol gives 0 for text that is not a number, so such arguments end here too.
  if (rows <= 0 || passes <= 0) Die("rows and passes must be positive");
  if (std::strcmp(argv[1], "sqlite") == 0) {
    Sqlite db(argv[2]);
    return Run(db, "INSERT INTO bench (id, name) VALUES (?, ?)", "SELECT name FROM bench WHERE id = ?", rows, passes);
  }
  if (std::strcmp(argv[1], "postgresql") == 0) {
    Postgres db(argv[2]);
    return Run(db, "INSERT INTO bench (id, name) VALUES ($1, $2)", "SELECT name FROM bench WHERE id = $1", rows,
               passes);
  }
  Die(std::string("unknown database kind ") + argv[1]);
}
