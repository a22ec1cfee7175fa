// PostgreSQL through libpq: the connection string's keys become libpq's
// keyword parameters (never one spliced conninfo text), statements take
// "?" placeholders, numbered for the server, and every value is sent as text.
#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "kept_statements.h"
#include "platform/text.h"
#include "session.h"

namespace dal {

namespace {

// Type numbers of the server's built-in types.
long TypeOfOid(Oid oid) {
  // The result also steers Collect: adVarBinary has its hex prefix removed, and string and numeric
  // types have their size read from the type modifier.
  switch (oid) {
    case 16: return adBoolean;
    case 17: return adVarBinary;
    case 20: return adBigInt;
    case 21: return adSmallInt;
    case 23: case 26: return adInteger;
    case 700: return adSingle;
    case 701: return adDouble;
    case 790: return adCurrency;
    case 1700: return adNumeric;
    case 1082: return adDBDate;
    case 1083: return adDBTime;
    case 1114: case 1184: return adDBTimeStamp;
    case 2950: return adGUID;
    case 1042: return adWChar;
    // Text types and types not listed are passed on as wide strings.
    default: return adVarWChar;
  }
}

// "?" placeholders outside quotes and comments become $1, $2, ...
std::string NumberPlaceholders(const std::string& sql, int& count) {
  // For example, SELECT '?' FROM t WHERE a = ? AND b = ? keeps the quoted mark and ends in a = $1
  // AND b = $2, with count 2. Each branch that skips a region copies it unchanged and leaves i on
  // its last character, because the loop then adds one.
  std::string out;
  count = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      // In an E'...' string a backslash escapes the next character, so \' does not close it. In
      // plain literals a backslash is an ordinary character.
      bool backslash = c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e');
      while (j < sql.size()) {
        if (backslash && sql[j] == '\\') {
          j += 2;
          continue;
        }
        // A doubled quote is a quote inside the text, as in 'it''s ?', and scanning goes on after
        // the pair.
        if (sql[j] == c) {
          if (j + 1 < sql.size() && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // If the closing quote is missing, j is at or past the end; append stops at the end of the
      // string and the loop finishes.
      out.append(sql, i, j - i + 1);
      i = j;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t j = sql.find('\n', i);
      // The newline is not part of the copied piece; the next round copies it as an ordinary
      // character.
      j = j == std::string::npos ? sql.size() : j;
      out.append(sql, i, j - i);
      i = j - 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      std::size_t j = sql.find("*/", i + 2);
      j = j == std::string::npos ? sql.size() : j + 2;
      out.append(sql, i, j - i);
      i = j - 1;
    } else if (c == '$' && i + 1 < sql.size() && (sql[i + 1] == '$' || std::isalpha(static_cast<unsigned char>(sql[i + 1])))) {
      // A dollar-quoted body runs from its tag to the same tag again: in $fn$ SELECT ? $fn$ the
      // tag is $fn$ and the mark inside is left alone. For $$ the tag is just the two signs.
      std::size_t close = sql.find('$', i + 1);
      std::string tag = close == std::string::npos ? std::string() : sql.substr(i, close - i + 1);
      std::size_t end = tag.empty() ? std::string::npos : sql.find(tag, close + 1);
      // No second tag means this is not a quoted body, so the sign is copied alone and scanning
      // continues right after it.
      if (end == std::string::npos) {
        out += c;
        continue;
      }
      end += tag.size();
      out.append(sql, i, end - i);
      i = end - 1;
    } else if (c == '?') {
      out += "$" + std::to_string(++count);
    } else {
      out += c;
    }
  }
  return out;
}

// A session on one libpq connection, which it owns. Statements without values go through
// RunSimple, those with values through RunParams or, when prepared statements are kept, RunKept.
// They all hand the server's results to Collect, which converts and clears them, while Fail turns
// errors into a Failure.
class PgSession : public Session {
 public:
  // Takes over an open connection; the destructor closes it with PQfinish.
  explicit PgSession(PGconn* c) : conn_(c) {
    kind = Provider::Postgres;
    providerName = u"PostgreSQL";
  }
  ~PgSession() override { PQfinish(conn_); }

  bool Run(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
           Failure& f) override {
    int count = 0;
    std::string text = NumberPlaceholders(plat::U16ToUtf8(sql), count);
    // The simple protocol accepts several statements in one string, the extended one does not.
    // Values given for a text without placeholders still go to RunParams, whose count check then
    // reports them.
    if (count == 0 && params.empty()) return RunSimple(text, out, f);
    return RunParams(sql, params, out, f);
  }

  bool Begin(long isolation, Failure& f) override {
    // Other values add no clause, so the server's default level applies.
    const char* level = isolation == adXactReadUncommitted ? " ISOLATION LEVEL READ UNCOMMITTED"
                        : isolation == adXactRepeatableRead ? " ISOLATION LEVEL REPEATABLE READ"
                        : isolation == adXactSerializable   ? " ISOLATION LEVEL SERIALIZABLE"
                                                            : "";
    // Collect adds a result set for BEGIN as well; it is dropped with this vector.
    std::vector<ResultSet> r;
    return RunSimple(std::string("BEGIN") + level, r, f);
  }
  bool Commit(Failure& f) override {
    std::vector<ResultSet> r;
    return RunSimple("COMMIT", r, f);
  }
  bool Rollback(Failure& f) override {
    std::vector<ResultSet> r;
    return RunSimple("ROLLBACK", r, f);
  }

  bool Tables(ResultSet& out, Failure& f) override {
    std::vector<ResultSet> r;
    // BASE TABLE is renamed to TABLE, the type name that the ODBC session's table list uses too;
    // views keep theirs.
    if (!RunSimple("SELECT table_catalog AS \"TABLE_CATALOG\", table_schema AS \"TABLE_SCHEMA\", "
                   "table_name AS \"TABLE_NAME\", CASE table_type WHEN 'BASE TABLE' THEN 'TABLE' ELSE table_type END "
                   "AS \"TABLE_TYPE\" FROM information_schema.tables WHERE table_schema NOT IN "
                   "('pg_catalog', 'information_schema') ORDER BY table_name",
                   r, f))
      return false;
    out = std::move(r.front());
    return true;
  }

  bool ResolveBase(std::vector<Column>& cols, Failure& f) override {
    for (Column& c : cols) {
      // A tableId of 0 marks a computed column, which has no base. Columns that already have a
      // base table are skipped, so a repeated call does not query them again.
      if (!c.tableId || !c.baseTable.empty()) continue;
      std::vector<ResultSet> r;
      // Converting regclass to text gives a name quoted and qualified where needed, which
      // KeyColumns can cast back and TableReference returns unchanged.
      if (!Run(u"SELECT a.attrelid::regclass::text, a.attname FROM pg_attribute a WHERE a.attrelid = ?::oid "
               u"AND a.attnum = ?",
               {com::Variant::I4(c.tableId), com::Variant::I4(c.columnId)}, r, f))
        return false;
      // No matching row leaves the base names empty and is not a failure.
      if (r.empty() || r.front().rows.empty()) continue;
      c.baseTable = com::BstrView(r.front().rows[0][0].bstrVal);
      c.baseColumn = com::BstrView(r.front().rows[0][1].bstrVal);
    }
    return true;
  }

  bool KeyColumns(const std::u16string& table, std::vector<std::u16string>& out, Failure& f) override {
    std::vector<ResultSet> r;
    // The columns come in table order, not in the order of the index. A table without a primary
    // key gives an empty list and true, while a name the server cannot resolve fails in the
    // regclass cast.
    if (!Run(u"SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
             u"AND a.attnum = ANY(i.indkey) WHERE i.indrelid = ?::regclass AND i.indisprimary ORDER BY a.attnum",
             {com::Variant::Str(table)}, r, f))
      return false;
    for (auto& row : r.front().rows) out.emplace_back(com::BstrView(row[0].bstrVal));
    return true;
  }

  // Counted locally with the same scan that numbers the placeholders, so the server is not asked
  // and the count cannot fail.
  bool CountParameters(const std::u16string& sql, int& n, Failure&) override {
    NumberPlaceholders(plat::U16ToUtf8(sql), n);
    return true;
  }

  void Interrupt() override {
    // PQcancel sends its request over a separate connection, so it can be used while another
    // thread waits on conn_. The interrupted statement then ends with state 57014, which Fail maps
    // to adErrOperationCancelled. PQgetCancel gives null for an invalid connection, and nothing is
    // sent.
    if (PGcancel* c = PQgetCancel(conn_)) {
      char err[256];
      PQcancel(c, err, sizeof err);
      PQfreeCancel(c);
    }
  }
  std::u16string ProductName() override { return u"PostgreSQL"; }
  std::u16string ProductVersion() override {
    int v = PQserverVersion(conn_);
    // For example, 160004 gives 16 and 4, thus "16.4".
    return plat::Utf8ToU16(std::to_string(v / 10000) + "." + std::to_string(v % 10000));
  }
  std::u16string Database() override { return plat::Utf8ToU16(PQdb(conn_)); }
  // regclass text is already a quoted, qualified reference.
  std::u16string TableReference(const std::u16string& table) const override { return table; }
  bool Returns() const override { return true; }
  // Unquoted names are folded to lower case by the server; the quoted
  // parts keep that meaning.
  std::u16string CallSyntax(const std::vector<std::u16string>& name, int n, bool& supported) override {
    // The parts Sales and GetTotal with n = 2 give SELECT * FROM "sales"."gettotal"(?, ?). The
    // marks are numbered later by RunParams, which leaves a question mark inside the quoted names
    // alone.
    supported = true;
    std::u16string s = u"SELECT * FROM ";
    for (std::size_t i = 0; i < name.size(); ++i) {
      std::string part = plat::U16ToUtf8(name[i]);
      // Works on UTF-8 bytes but changes just A to Z, so multi-byte characters stay intact.
      for (char& c : part)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      // The result is allocated by libpq and must be released with PQfreemem. Null, as for text
      // invalid in the connection's encoding, makes the call unsupported.
      char* quoted = PQescapeIdentifier(conn_, part.c_str(), part.size());
      if (!quoted) {
        supported = false;
        return {};
      }
      s += (i ? u"." : u"") + plat::Utf8ToU16(quoted);
      PQfreemem(quoted);
    }
    s += u"(";
    for (int i = 0; i < n; ++i) s += i ? u", ?" : u"?";
    return s + u")";
  }

  // Always the extended protocol, which takes one statement only.
  bool RunCall(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
               Failure& f) override {
    return RunParams(sql, params, out, f);
  }

 private:
  // One statement through the extended protocol, its values bound.
  bool RunParams(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
                 Failure& f) {
    int count = 0;
    std::string text = NumberPlaceholders(plat::U16ToUtf8(sql), count);
    // The count passed to libpq is also the number of pointers it reads, so it has to equal the
    // number of values.
    if (!CountMatches(count, params, f)) return false;
    TextValues v(params);
    // No parameter types are given, so the server infers them. Lengths are not needed for
    // null-terminated text, and the final 0 asks for results as text.
    PGresult* res = PQexecParams(conn_, text.c_str(), count, nullptr, v.ptrs.data(), nullptr, nullptr, 0);
    return Collect(res, out, f);
  }

  bool RunKept(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
               Failure& f) override {
    int count = 0;
    std::string text = NumberPlaceholders(plat::U16ToUtf8(sql), count);
    if (count == 0 && params.empty()) return RunSimple(text, out, f);
    if (!CountMatches(count, params, f)) return false;
    TextValues v(params);
    // At most two passes: the second runs with again false, so a statement that is stale once more
    // goes to Collect as a failure.
    for (bool again = true;; again = false) {
      // Kept under the caller's original text, not the numbered one.
      const std::string* name = kept_.Find(sql);
      if (!name && !(name = Prepare(sql, text, count, f))) return false;
      PGresult* res = PQexecPrepared(conn_, name->c_str(), count, v.ptrs.data(), nullptr, nullptr, 0);
      if (Stale(res)) {
        // The server no longer has the statement (DEALLOCATE, DISCARD) or
        // its tables changed shape: it is prepared again, and run again
        // where no transaction was spoiled by the failure.
        kept_.Remove(sql);
        // Inside a transaction the error has already aborted it, so a retry would fail too. The
        // error is then returned, and the removed entry makes the next call prepare afresh.
        if (again && PQtransactionStatus(conn_) == PQTRANS_IDLE) {
          PQclear(res);
          continue;
        }
      }
      return Collect(res, out, f);
    }
  }

  // Gives the same messages and state as the ODBC client's check, without asking the server.
  bool CountMatches(int count, const std::vector<com::Variant>& params, Failure& f) {
    if (static_cast<std::size_t>(count) == params.size()) return true;
    f = {adErrInvalidParamInfo,
         count > static_cast<int>(params.size()) ? u"No value given for one or more required parameters."
                                                 : u"More parameter values were given than the statement takes.",
         u"07002", 0, providerName};
    return false;
  }

  // Every value as text, none for NULL.
  struct TextValues {
    // Both vectors get their final size first, since ptrs points into values and a moved string
    // would leave a dangling pointer. Entries for NULL stay null, which libpq sends as NULL. The
    // object must live until the execute call returns.
    explicit TextValues(const std::vector<com::Variant>& params) : values(params.size()), ptrs(params.size()) {
      for (std::size_t i = 0; i < params.size(); ++i) {
        std::u16string t;
        if (TextOfValue(params[i], t)) {
          values[i] = plat::U16ToUtf8(t);
          ptrs[i] = values[i].c_str();
        }
      }
    }
    std::vector<std::string> values;
    std::vector<const char*> ptrs;
  };

  // Prepares the statement under a name of its own and keeps it; null with
  // the failure when the server refuses it.
  const std::string* Prepare(const std::u16string& sql, const std::string& text, int count, Failure& f) {
    // The number is never reused within a session, so preparing the same text again cannot clash
    // with a name the server still holds.
    std::string name = "qel_kept_" + std::to_string(++prepared_);
    PGresult* res = PQprepare(conn_, name.c_str(), text.c_str(), count, nullptr);
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    // The error has to be read before PQclear frees the result.
    if (!ok) Fail(f, res);
    PQclear(res);
    if (!ok) return nullptr;
    // Add hands back the name that had to make room, if there is one, and the server is told to
    // drop that statement too.
    if (auto old = kept_.Add(sql, name)) PQclear(PQexec(conn_, ("DEALLOCATE " + *old).c_str()));
    // Looked up again so that the caller gets a pointer to the stored name, not to the local one.
    return kept_.Find(sql);
  }

  static bool Stale(const PGresult* res) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    // 26000: no such prepared statement; 0A000: cached plan must not change result type.
    return state && (std::string(state) == "26000" || std::string(state) == "0A000");
  }

  bool RunSimple(const std::string& text, std::vector<ResultSet>& out, Failure& f) {
    // Sending and then collecting yields a result for each statement in the text, where PQexec
    // would return just the last.
    if (!PQsendQuery(conn_, text.c_str())) return Fail(f, nullptr);
    bool ok = true;
    // Read until null even after a failure, because libpq accepts no new command while results are
    // pending. Later results are cleared unread, so f keeps the first failure; result sets
    // collected before it stay in out.
    while (PGresult* res = PQgetResult(conn_)) {
      if (ok) {
        ok = Collect(res, out, f);
      } else {
        PQclear(res);
      }
    }
    return ok;
  }

  // Returns false in every case, so callers can return it directly. Without a result the message
  // comes from the connection and the state is 08006. The state text belongs to res, which must
  // not be cleared before this returns.
  bool Fail(Failure& f, const PGresult* res) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = res ? PQresultErrorMessage(res) : PQerrorMessage(conn_);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    f = {E_FAIL, plat::Utf8ToU16(msg), plat::Utf8ToU16(state ? state : "08006"), 0, providerName};
    if (state && std::string(state) == "57014") f.hr = adErrOperationCancelled;
    return false;
  }

  // Takes the result over (clears it).
  bool Collect(PGresult* res, std::vector<ResultSet>& out, Failure& f) {
    // A null result, as when libpq runs out of memory or cannot send the command, is treated as a
    // fatal error.
    ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && st != PGRES_EMPTY_QUERY) {
      Fail(f, res);
      PQclear(res);
      return false;
    }
    ResultSet rs;
    if (st == PGRES_TUPLES_OK) {
      int cols = PQnfields(res), rows = PQntuples(res);
      for (int c = 0; c < cols; ++c) {
        Column col;
        col.name = plat::Utf8ToU16(PQfname(res, c));
        col.type = TypeOfOid(PQftype(res, c));
        // The modifier carries the declared size plus 4, and is -1 when none was declared.
        // varchar(20) has 24, giving 20. numeric(10,2) has 655366; less 4 that is 655362, whose
        // upper half is 10 and whose low byte is 2.
        int mod = PQfmod(res, c);
        if ((col.type == adVarWChar || col.type == adWChar) && mod > 4) col.definedSize = mod - 4;
        if (col.type == adNumeric && mod > 4) {
          col.precision = static_cast<BYTE>(((mod - 4) >> 16) & 0xFF);
          col.scale = static_cast<BYTE>((mod - 4) & 0xFF);
        }
        // These two numbers are what ResolveBase later turns into names; a column computed by the
        // query has table 0.
        col.tableId = static_cast<long>(PQftable(res, c));
        col.columnId = PQftablecol(res, c);
        if (col.tableId == static_cast<long>(InvalidOid)) col.tableId = 0;
        rs.columns.push_back(std::move(col));
      }
      rs.rows.reserve(static_cast<std::size_t>(rows));
      for (int r = 0; r < rows; ++r) {
        std::vector<com::Variant> row(static_cast<std::size_t>(cols));
        for (int c = 0; c < cols; ++c) {
          if (PQgetisnull(res, r, c)) {
            row[static_cast<std::size_t>(c)].vt = VT_NULL;
            continue;
          }
          const Column& col = rs.columns[static_cast<std::size_t>(c)];
          std::u16string text = plat::Utf8ToU16(PQgetvalue(res, r, c));
          // Binary values in hex form arrive as \x4a6f and are passed on as 4A6F. Text without
          // that prefix is left as it came.
          if (col.type == adVarBinary && text.rfind(u"\\x", 0) == 0) text = plat::U16Upper(text.substr(2));
          row[static_cast<std::size_t>(c)] = ValueOfText(text, col.type);
        }
        rs.rows.push_back(std::move(row));
      }
    } else if (st == PGRES_COMMAND_OK) {
      // PQcmdTuples gives "3" after an UPDATE of three rows and an empty string for commands
      // without a count, such as CREATE TABLE, which become 0. The text belongs to res, so it is
      // converted before the clear.
      const char* n = PQcmdTuples(res);
      rs.affected = n && *n ? std::atol(n) : 0;
    }
    PQclear(res);
    // An empty query succeeds without adding a result set.
    if (st != PGRES_EMPTY_QUERY) out.push_back(std::move(rs));
    return true;
  }

  PGconn* conn_;
  // Maps a statement's original text to its name on the server.
  KeptStatements<std::string> kept_;
  unsigned long prepared_ = 0;
};

}  // namespace

std::unique_ptr<Session> OpenPostgres(const ConnectionString& cs, const OpenRequest& r, Failure& f) {
  // A libpq keyword with the connection string names accepted for it. Keys that are not in the
  // table are not passed on to libpq.
  struct Key {
    const char* pq;
    std::initializer_list<std::u16string_view> names;
  };
  const Key keys[] = {
      {"host", {u"Host", u"Server", u"Data Source", u"Address"}},
      {"port", {u"Port"}},
      {"dbname", {u"Database", u"Initial Catalog", u"dbname"}},
      {"user", {u"User ID", u"UID", u"User", u"Username"}},
      {"password", {u"Password", u"PWD"}},
      {"sslmode", {u"SSL Mode", u"sslmode"}},
      {"application_name", {u"Application Name"}},
  };
  std::vector<std::string> names, values;
  for (const Key& k : keys) {
    std::u16string v = cs.Get(k.names);
    // A user or password given apart from the connection string takes precedence over the one in
    // it.
    if (std::string(k.pq) == "user" && !r.user.empty()) v = r.user;
    if (std::string(k.pq) == "password" && !r.password.empty()) v = r.password;
    // Left out rather than sent empty, so that libpq applies its own default.
    if (v.empty()) continue;
    names.emplace_back(k.pq);
    values.push_back(plat::U16ToUtf8(v));
  }
  if (r.timeoutSeconds > 0) {
    names.emplace_back("connect_timeout");
    values.push_back(std::to_string(r.timeoutSeconds));
  }
  // The pointers are taken only now that both vectors are complete, since adding entries could
  // move the strings.
  std::vector<const char*> kp, vp;
  for (std::size_t i = 0; i < names.size(); ++i) {
    kp.push_back(names[i].c_str());
    vp.push_back(values[i].c_str());
  }
  // libpq finds the end of both arrays by the null entry.
  kp.push_back(nullptr);
  vp.push_back(nullptr);
  // The final 0 keeps libpq from expanding a dbname value as a connection string of its own.
  PGconn* c = PQconnectdbParams(kp.data(), vp.data(), 0);
  // A failed attempt usually still returns an object, which holds the message and has to be
  // released with PQfinish once the message is copied.
  if (!c || PQstatus(c) != CONNECTION_OK) {
    std::string msg = c ? PQerrorMessage(c) : "out of memory";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    f = {E_FAIL, plat::Utf8ToU16(msg), u"08001", 0, u"PostgreSQL"};
    PQfinish(c);
    return nullptr;
  }
  // Text is converted with Utf8ToU16 and U16ToUtf8 throughout the session, so the server has to
  // exchange it as UTF-8 whatever the database's own encoding.
  PQsetClientEncoding(c, "UTF8");
  return std::make_unique<PgSession>(c);
}

}  // namespace dal
