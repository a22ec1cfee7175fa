// The embedded engine: a database file named by "Data Source", created when
// absent unless the connection is opened read-only.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "kept_statements.h"
#include "platform/text.h"
#include "session.h"

namespace dal {

namespace {

// SQL states of the engine's result codes, so callers see one vocabulary.
const char16_t* StateOf(int code) {
  // The low byte of an extended code is its primary code: 2067, a unique constraint, has the low
  // byte 19, which is SQLITE_CONSTRAINT.
  switch (code & 0xFF) {
    case SQLITE_CONSTRAINT: return u"23000";
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB: return u"08001";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return u"40001";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return u"42000";
    case SQLITE_MISMATCH: return u"22018";
    case SQLITE_TOOBIG: return u"22001";
    case SQLITE_INTERRUPT: return u"HY008";
    case SQLITE_RANGE: return u"07009";
    case SQLITE_ERROR: return u"42000";
    default: return u"HY000";
  }
}

// A statement kept prepared, with its columns as last read.
struct Kept {
  // Kept has no destructor, so whoever takes an entry out of the store must finalize its
  // statement.
  sqlite3_stmt* st;
  std::vector<Column> columns;
  int prepares;   // SQLite's count of its own preparations when they were read
};

// One SQLite connection and the statements kept prepared on it. Run compiles, binds, steps and
// finalizes each statement of a text in turn; RunKept does the same for a single statement but
// resets it for the next call. Both collect whole results in memory through Step. Errors go
// through Fail, which reads the connection's last error and so must come before any other call on
// the handle. The class does not lock mu itself.
class SqliteSession : public Session {
 public:
  // Takes over the handle: the destructor closes it.
  explicit SqliteSession(sqlite3* db) : db_(db) {
    kind = Provider::Sqlite;
    providerName = u"SQLite";
  }
  ~SqliteSession() override {
    // Kept statements go first, because sqlite3_close_v2 leaves the connection open behind the
    // scenes until its last statement is finalized.
    kept_.Clear([](Kept& k) { sqlite3_finalize(k.st); });
    sqlite3_close_v2(db_);
  }

  // Values are dealt out across the statements: in "UPDATE t SET a = ?; SELECT ?" the second
  // statement gets the second value, because next carries on. When a statement fails, the results
  // before it stay in out and their changes are not undone here.
  bool Run(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
           Failure& f) override {
    const char16_t* p = sql.c_str();
    const char16_t* end = p + sql.size();
    std::size_t next = 0;
    while (p < end) {
      sqlite3_stmt* st = nullptr;
      const void* tail = nullptr;
      // SQLite takes the length in bytes, hence the doubling, and compiles only the first
      // statement. tail points behind it, where the next round starts.
      int rc = sqlite3_prepare16_v2(db_, p, static_cast<int>((end - p) * 2), &st, &tail);
      if (rc != SQLITE_OK) return Fail(f, rc);
      p = static_cast<const char16_t*>(tail);
      if (!st) continue;   // blanks or a comment
      ResultSet rs;
      bool ok = Bind(st, params, next, f) && Step(st, rs, f);
      sqlite3_finalize(st);
      if (!ok) return false;
      out.push_back(std::move(rs));
    }
    // How many values the text takes is known only after its last statement, so leftovers are
    // checked here.
    return AllBound(params, next, f);
  }

  bool RunKept(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
               Failure& f) override {
    Kept* kept = kept_.Find(sql);
    if (!kept) {
      sqlite3_stmt* st = nullptr;
      const void* tail = nullptr;
      // The persistent flag tells SQLite that the statement will be held for a long time.
      int rc = sqlite3_prepare16_v3(db_, sql.c_str(), static_cast<int>(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &st,
                                    &tail);
      if (rc != SQLITE_OK) return Fail(f, rc);
      // Only blanks and semicolons may follow the statement: "SELECT 1; " is kept, while "SELECT
      // 1; SELECT 2" goes to Run. An empty text has no statement and goes there too; finalizing
      // null does nothing.
      if (!st || !Blank(static_cast<const char16_t*>(tail), sql.c_str() + sql.size())) {
        sqlite3_finalize(st);
        return Run(sql, params, out, f);
      }
      // The count of -1 never equals SQLite's own, so the first run reads the columns. An entry
      // handed back by Add is no longer in the store, so its statement is finalized here.
      if (auto old = kept_.Add(sql, Kept{st, {}, -1})) sqlite3_finalize(old->st);
      kept = kept_.Find(sql);
    }
    sqlite3_stmt* st = kept->st;
    std::size_t next = 0;
    ResultSet rs;
    bool ok = Bind(st, params, next, f) && Step(st, rs, f, kept);
    // Needed after failed runs too: a statement that has been stepped refuses new bindings until
    // it is reset, and an unfinished one can hold its read lock. Fail has already copied the error
    // text by now. Clearing the bindings releases the copied parameter values.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (!ok || !AllBound(params, next, f)) return false;
    out.push_back(std::move(rs));
    return true;
  }

  // The isolation level is ignored. A plain BEGIN takes no lock until the first read or write.
  bool Begin(long, Failure& f) override { return Exec(u"BEGIN", f); }
  bool Commit(Failure& f) override { return Exec(u"COMMIT", f); }
  bool Rollback(Failure& f) override { return Exec(u"ROLLBACK", f); }

  bool Tables(ResultSet& out, Failure& f) override {
    std::vector<ResultSet> r;
    // The catalog and schema columns are NULL so that the result has the four columns callers
    // expect. The escaped underscore matches only itself, so a table named "sqliteX" is listed
    // while "sqlite_sequence" is not.
    if (!Run(u"SELECT NULL AS TABLE_CATALOG, NULL AS TABLE_SCHEMA, name AS TABLE_NAME, "
             u"upper(type) AS TABLE_TYPE FROM sqlite_master WHERE type IN ('table', 'view') "
             u"AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
             {}, r, f))
      return false;
    out = std::move(r.front());
    return true;
  }

  // pk is the column's place in the primary key, counted from 1, and 0 outside it, so a key
  // declared as (b, a) gives b, then a. A table without a declared key succeeds and adds nothing.
  bool KeyColumns(const std::u16string& table, std::vector<std::u16string>& out, Failure& f) override {
    std::vector<ResultSet> r;
    if (!Run(u"SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", {com::Variant::Str(table)}, r, f))
      return false;
    for (auto& row : r.front().rows) out.emplace_back(com::BstrView(row[0].bstrVal));
    return true;
  }

  // Compiles the text without running it. The tail is not asked for, so only the first statement
  // counts; a blank text takes 0 parameters.
  bool CountParameters(const std::u16string& sql, int& n, Failure& f) override {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare16_v2(db_, sql.c_str(), static_cast<int>(sql.size() * 2), &st, nullptr);
    if (rc != SQLITE_OK) return Fail(f, rc);
    n = st ? sqlite3_bind_parameter_count(st) : 0;
    sqlite3_finalize(st);
    return true;
  }

  // SQLite allows this call from another thread while the connection stays open. The running step
  // then ends with SQLITE_INTERRUPT, which Fail reports as adErrOperationCancelled. Waiting for mu
  // here would defeat the purpose if the running call holds it.
  void Interrupt() override { sqlite3_interrupt(db_); }
  std::u16string ProductName() override { return u"SQLite"; }
  std::u16string ProductVersion() override { return plat::Utf8ToU16(sqlite3_libversion()); }
  std::u16string Database() override { return u"main"; }
  bool Returns() const override { return true; }
  // This is the time to wait for another connection's lock, in milliseconds for SQLite, not a
  // limit on how long a statement runs. Zero or less means no waiting.
  void SetTimeout(long seconds) override { sqlite3_busy_timeout(db_, seconds > 0 ? static_cast<int>(seconds * 1000) : 0); }
  // SQLite has no stored procedures.
  std::u16string CallSyntax(const std::vector<std::u16string>&, int, bool& supported) override {
    supported = false;
    return {};
  }

 private:
  // Returns false so that callers can report and leave in one statement.
  bool Fail(Failure& f, int rc) {
    f = {E_FAIL, plat::Utf8ToU16(sqlite3_errmsg(db_)), StateOf(sqlite3_extended_errcode(db_)),
         sqlite3_extended_errcode(db_), providerName};
    if (rc == SQLITE_INTERRUPT) f.hr = adErrOperationCancelled;
    return false;
  }

  bool AllBound(const std::vector<com::Variant>& params, std::size_t bound, Failure& f) {
    if (bound >= params.size()) return true;
    f = {adErrInvalidParamInfo, u"More parameter values were given than the statement takes.", u"07001", 0,
         providerName};
    return false;
  }

  static bool Blank(const char16_t* p, const char16_t* end) {
    for (; p < end; ++p)
      if (*p != u' ' && *p != u'\t' && *p != u'\r' && *p != u'\n' && *p != u';') return false;
    return true;
  }

  bool Exec(const char16_t* sql, Failure& f) {
    std::vector<ResultSet> r;
    return Run(sql, {}, r, f);
  }

  // SQLite numbers parameters from 1 and params starts at 0. next is the caller's position and
  // moves on with each value: after a statement with two parameters, the next one's parameter 1
  // takes params[2].
  bool Bind(sqlite3_stmt* st, const std::vector<com::Variant>& params, std::size_t& next, Failure& f) {
    int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i, ++next) {
      if (next >= params.size()) {
        f = {adErrInvalidParamInfo, u"No value given for one or more required parameters.", u"07002", 0,
             providerName};
        return false;
      }
      const VARIANT& v = params[next];
      int rc = SQLITE_OK;
      switch (v.vt) {
        case VT_EMPTY: case VT_NULL: case VT_ERROR: rc = sqlite3_bind_null(st, i); break;
        case VT_I1: rc = sqlite3_bind_int64(st, i, v.cVal); break;
        case VT_UI1: rc = sqlite3_bind_int64(st, i, v.bVal); break;
        case VT_I2: rc = sqlite3_bind_int64(st, i, v.iVal); break;
        case VT_UI2: rc = sqlite3_bind_int64(st, i, v.uiVal); break;
        case VT_I4: case VT_INT: rc = sqlite3_bind_int64(st, i, v.lVal); break;
        case VT_UI4: case VT_UINT: rc = sqlite3_bind_int64(st, i, v.ulVal); break;
        case VT_I8: rc = sqlite3_bind_int64(st, i, v.llVal); break;
        // VARIANT_TRUE is -1, so true is bound as 1, the form SQLite itself uses.
        case VT_BOOL: rc = sqlite3_bind_int64(st, i, v.boolVal ? 1 : 0); break;
        case VT_R4: rc = sqlite3_bind_double(st, i, v.fltVal); break;
        case VT_R8: rc = sqlite3_bind_double(st, i, v.dblVal); break;
        case VT_BSTR: {
          std::u16string_view s = com::BstrView(v.bstrVal);
          // SQLITE_TRANSIENT makes SQLite copy the text. The default case below depends on this,
          // because its string is gone before the statement is stepped.
          rc = sqlite3_bind_text16(st, i, s.data(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
          break;
        }
        // The remaining types, such as dates, currency and decimals, are bound as text. A value
        // without a text form becomes NULL.
        default: {
          std::u16string s;
          if (!TextOfValue(v, s)) {
            rc = sqlite3_bind_null(st, i);
            break;
          }
          rc = sqlite3_bind_text16(st, i, s.data(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
        }
      }
      if (rc != SQLITE_OK) return Fail(f, rc);
    }
    return true;
  }

  // SQLite returns null where a column has no declared type or source table, as for an expression.
  static std::u16string Text16(const void* p) { return p ? std::u16string(static_cast<const char16_t*>(p)) : u""; }

  // An expression gets the type adEmpty, which Step settles from the data, and empty base names.
  // The table and origin names need an SQLite built with SQLITE_ENABLE_COLUMN_METADATA.
  static std::vector<Column> ColumnsOf(sqlite3_stmt* st) {
    std::vector<Column> columns;
    int cols = sqlite3_column_count(st);
    for (int c = 0; c < cols; ++c) {
      Column col;
      col.name = Text16(sqlite3_column_name16(st, c));
      col.type = TypeOfDeclaration(Text16(sqlite3_column_decltype16(st, c)));
      col.baseTable = Text16(sqlite3_column_table_name16(st, c));
      col.baseColumn = Text16(sqlite3_column_origin_name16(st, c));
      columns.push_back(std::move(col));
    }
    return columns;
  }

  // The columns of a kept statement are read again only when SQLite has
  // prepared it again since they were read.
  static std::vector<Column> ColumnsOf(Kept& kept) {
    // The final 0 reads the counter without resetting it. It starts at 0 against the stored -1, so
    // the first run reads the columns; a schema change raises it to 1, and they are read once
    // more.
    int prepares = sqlite3_stmt_status(kept.st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (prepares != kept.prepares) {
      kept.columns = ColumnsOf(kept.st);
      kept.prepares = prepares;
    }
    // Returned as a copy: the types and sizes that Step fills in belong to one result and must not
    // reach the next run.
    return kept.columns;
  }

  bool Step(sqlite3_stmt* st, ResultSet& rs, Failure& f, Kept* kept = nullptr) {
    // The columns are read after the first step: a statement kept from an
    // earlier run is prepared again there when its tables changed.
    int rc = sqlite3_step(st);
    rs.columns = kept ? ColumnsOf(*kept) : ColumnsOf(st);
    int cols = static_cast<int>(rs.columns.size());
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
      std::vector<com::Variant> row(static_cast<std::size_t>(cols));
      for (int c = 0; c < cols; ++c) {
        Column& col = rs.columns[static_cast<std::size_t>(c)];
        // The first value that is not NULL settles an undeclared type, so count(*) becomes
        // adInteger. This must come before ValueOf, since reading a value as text may convert it
        // and SQLite then no longer defines its storage type.
        if (col.type == adEmpty) col.type = TypeOfStorage(st, c);
        // Handed over, not copied: the variant type has no move.
        com::Variant v = ValueOf(st, c, col);
        std::swap(static_cast<VARIANT&>(row[static_cast<std::size_t>(c)]), static_cast<VARIANT&>(v));
      }
      rs.rows.push_back(std::move(row));
    }
    // An error can also come after some rows. Both callers then drop rs, so no partial result gets
    // out.
    if (rc != SQLITE_DONE) return Fail(f, rc);
    // Still undecided are columns that had no rows or only NULLs; they count as text.
    for (Column& col : rs.columns)
      if (col.type == adEmpty) col.type = adVarWChar;
    // Only statements without columns report a count. An INSERT with RETURNING has columns, so
    // affected stays -1.
    if (!cols) rs.affected = sqlite3_changes(db_);
    return true;
  }

  static long TypeOfStorage(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
      case SQLITE_INTEGER: return adInteger;
      case SQLITE_FLOAT: return adDouble;
      case SQLITE_TEXT: return adVarWChar;
      case SQLITE_BLOB: return adVarBinary;
      // A NULL settles nothing, so the next row is tried.
      default: return adEmpty;
    }
  }

  // Where a column's ASCII text is widened: short text on the stack.
  struct Widened {
    std::array<char16_t, 128> shortText;
    std::u16string longText;
  };

  // A column's text in UTF-16. Plain ASCII (the usual case) is widened here,
  // a fraction of the cost of SQLite's conversion into a copy of its own;
  // any other text is left to SQLite.
  static std::u16string_view Text16Of(sqlite3_stmt* st, int c, Widened& w) {
    // The text must be asked for before its length, because the first call may convert the value
    // and so change the number of bytes.
    const unsigned char* p = sqlite3_column_text(st, c);
    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, c));
    if (p && std::all_of(p, p + n, [](unsigned char b) { return b < 0x80; })) {
      if (n <= w.shortText.size()) {
        std::copy(p, p + n, w.shortText.begin());
        return {w.shortText.data(), n};
      }
      w.longText.assign(p, p + n);
      return w.longText;
    }
    const void* t = sqlite3_column_text16(st, c);
    const int bytes = sqlite3_column_bytes16(st, c);
    // This view points into SQLite's memory, the ones above into w. It must be used before the
    // next step and while w is alive.
    return {static_cast<const char16_t*>(t), static_cast<std::size_t>(bytes / 2)};
  }

  // The storage type of the single cell decides, not the declared type, because SQLite may store
  // any kind of value in a column.
  static com::Variant ValueOf(sqlite3_stmt* st, int c, Column& col) {
    switch (sqlite3_column_type(st, c)) {
      case SQLITE_NULL: {
        com::Variant v;
        v.vt = VT_NULL;
        return v;
      }
      case SQLITE_INTEGER: return ValueOfInteger(sqlite3_column_int64(st, c), col.type);
      case SQLITE_FLOAT:
        if (col.type == adSingle || col.type == adDouble || col.type == adCurrency) {
          double d = sqlite3_column_double(st, c);
          com::Variant r = com::Variant::R8(d), out;
          // A number that does not fit the narrower type, such as one too large for currency, is
          // returned as a double.
          if (col.type != adDouble && SUCCEEDED(VariantChangeType(&out, &r, 0, col.type == adSingle ? VT_R4 : VT_CY)))
            return out;
          return r;
        }
        // A fraction in a column of another type, such as an integer one, is read as text, and
        // ValueOfText then converts it to the column's type.
        [[fallthrough]];
      case SQLITE_TEXT: {
        Widened w;
        const std::u16string_view s = Text16Of(st, c, w);
        // The size grows to the longest text seen in this result; it is not the declared length.
        if (col.definedSize < static_cast<long>(s.size())) col.definedSize = static_cast<long>(s.size());
        return ValueOfText(s, col.type);
      }
      default: {
        // An empty blob gives a null pointer and length 0, which HexOf accepts.
        const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
        return com::Variant::Str(HexOf(b, static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
      }
    }
  }

  sqlite3* db_;
  KeptStatements<Kept> kept_;
};

}  // namespace

std::unique_ptr<Session> OpenSqlite(const ConnectionString& cs, const OpenRequest& r, Failure& f) {
  std::u16string path = cs.Get({u"Data Source", u"Database", u"DBQ"});
  if (path.empty()) {
    f = {adErrInvalidConnection, u"The connection string names no Data Source.", u"08001", 0, u"SQLite"};
    return nullptr;
  }
  int flags = SQLITE_OPEN_FULLMUTEX;
  // Every mode other than adModeRead, the unknown one included, opens for writing and creates a
  // missing file.
  flags |= r.mode == adModeRead ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(plat::U16ToUtf8(path).c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails; it carries the message and still
    // has to be closed. Without one, the text comes from the code alone.
    f = {E_FAIL, plat::Utf8ToU16(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + u": " + path, StateOf(rc), rc,
         u"SQLite"};
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  // From here the session owns the handle, so the early returns below close it.
  auto s = std::make_unique<SqliteSession>(db);
  s->SetTimeout(r.timeoutSeconds > 0 ? r.timeoutSeconds : 30);
  // Journal and sync settings a site may choose for many writers (WAL with
  // NORMAL sync); only the engine's own words are accepted, never spliced text.
  struct Pragma {
    std::initializer_list<std::u16string_view> keys;
    const char16_t* pragma;
    std::initializer_list<std::u16string_view> values;
  };
  const Pragma pragmas[] = {
      {{u"Journal Mode"}, u"journal_mode", {u"DELETE", u"TRUNCATE", u"PERSIST", u"MEMORY", u"WAL", u"OFF"}},
      {{u"Synchronous"}, u"synchronous", {u"OFF", u"NORMAL", u"FULL", u"EXTRA"}},
  };
  for (const Pragma& p : pragmas) {
    std::u16string v = plat::U16Upper(cs.Get(p.keys));
    if (v.empty()) continue;
    if (std::find(p.values.begin(), p.values.end(), v) == p.values.end()) {
      f = {adErrInvalidConnection, u"The connection string gives an unknown value: " + v, u"08001", 0, u"SQLite"};
      return nullptr;
    }
    std::vector<ResultSet> out;
    if (!s->Run(u"PRAGMA " + std::u16string(p.pragma) + u" = " + v, {}, out, f)) return nullptr;
  }
  // A file that is not a database shows only at the first read.
  Failure probe;
  std::vector<ResultSet> out;
  if (!s->Run(u"SELECT count(*) FROM sqlite_master", {}, out, probe)) {
    f = probe;
    f.text += u": " + path;
    return nullptr;
  }
  return s;
}

}  // namespace dal
