/*
 * Runs SQL and catalog queries over one ODBC connection and returns rows as optional strings, with
 * the driver's type codes mapped to the layer's own. Connect opens the environment and connection
 * handles, which the destructor closes; a query allocates a Statement on that connection, and
 * Fetch copies the result out before the handle is freed. Run also publishes its statement handle
 * in an atomic, where Cancel can pick it up from another thread. Failures come back as false or a
 * null client, with Diagnose collecting the driver's messages into a Diag. Begin and End switch
 * the connection between manual and automatic commit.
 */
#include "odbc_client.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>

#include "dbaccess/numbers.h"

namespace dal::odbc {

// A null env or dbc means not allocated; the destructor tests both before releasing them.
struct Client::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  // Written by the Statement that Run creates and read by Cancel, possibly on another thread,
  // hence atomic. Null while no Run is active.
  std::atomic<SQLHSTMT> current{SQL_NULL_HSTMT};
};

namespace {

long TypeOfSql(SQLSMALLINT t) {
  switch (t) {
    case SQL_SMALLINT: return adSmallInt;
    case SQL_INTEGER: return adInteger;
    case SQL_BIGINT: return adBigInt;
    case SQL_TINYINT: return adTinyInt;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT: case SQL_DOUBLE: return adDouble;
    case SQL_NUMERIC: case SQL_DECIMAL: return adNumeric;
    case SQL_BIT: return adBoolean;
    // ODBC 2 and ODBC 3 use different codes for dates and times, so both are accepted.
    case SQL_TYPE_DATE: case SQL_DATE: return adDBDate;
    case SQL_TYPE_TIME: case SQL_TIME: return adDBTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return adDBTimeStamp;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return adVarBinary;
    case SQL_GUID: return adGUID;
    case SQL_CHAR: return adChar;
    case SQL_WCHAR: return adWChar;
    case SQL_LONGVARCHAR: return adLongVarChar;
    case SQL_WLONGVARCHAR: return adLongVarWChar;
    case SQL_VARCHAR: return adVarChar;
    // SQL_WVARCHAR and driver-specific types end here and are treated as wide text.
    default: return adVarWChar;
  }
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The diagnostics of a handle: the first record's state, every message.
void Diagnose(SQLSMALLINT kind, SQLHANDLE h, Diag& d) {
  d = Diag{};
  SQLCHAR state[6], msg[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  // Records are numbered from 1. Two records "A" and "B" give the text "A B", while state and
  // native code stay those of the first.
  for (SQLSMALLINT i = 1; SQLGetDiagRec(kind, h, i, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS; ++i) {
    if (i == 1) {
      d.state = reinterpret_cast<char*>(state);
      d.native = native;
    } else {
      d.text += " ";
    }
    d.text += reinterpret_cast<char*>(msg);
  }
  if (d.text.empty()) d.text = "The driver reported a failure without a message.";
}

bool Fetch(SQLHSTMT st, Result& rs, Diag& d) {
  SQLSMALLINT cols = 0;
  SQLNumResultCols(st, &cols);
  // No columns means no row set, as after an UPDATE: the row count is stored and rows stays empty.
  if (cols == 0) {
    SQLLEN n = 0;
    SQLRowCount(st, &n);
    rs.affected = static_cast<long>(n);
    return true;
  }
  for (SQLSMALLINT c = 1; c <= cols; ++c) {
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(st, c, name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
    Col col;
    col.name = reinterpret_cast<char*>(name);
    col.type = TypeOfSql(type);
    col.size = static_cast<long>(size);
    col.digits = digits;
    col.nullable = nullable != SQL_NO_NULLS;
    char base[256] = {};
    SQLSMALLINT len = 0;
    if (Ok(SQLColAttribute(st, static_cast<SQLUSMALLINT>(c), SQL_DESC_BASE_TABLE_NAME, base, sizeof base, &len, nullptr)))
      col.baseTable = base;
    char baseCol[256] = {};
    if (Ok(SQLColAttribute(st, static_cast<SQLUSMALLINT>(c), SQL_DESC_BASE_COLUMN_NAME, baseCol, sizeof baseCol, &len,
                           nullptr)))
      col.baseColumn = baseCol;
    // Some drivers name the base table but not the base column; the result column's name then
    // fills in.
    if (col.baseColumn.empty() && !col.baseTable.empty()) col.baseColumn = col.name;
    rs.cols.push_back(std::move(col));
  }
  SQLRETURN rc;
  while (Ok(rc = SQLFetch(st))) {
    std::vector<Text> row(static_cast<std::size_t>(cols));
    for (SQLSMALLINT c = 1; c <= cols; ++c) {
      std::string text;
      char buf[4096];
      SQLLEN ind = 0;
      bool null = false;
      // A value longer than the buffer arrives in pieces of 4095 bytes, one byte being taken by
      // the terminator. For 10000 bytes ind reads 10000, 5905 and 1810 in turn, so 4095, 4095 and
      // 1810 bytes are appended, and SQL_SUCCESS marks the last piece.
      for (;;) {
        SQLRETURN g = SQLGetData(st, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buf, sizeof buf, &ind);
        if (g == SQL_NO_DATA) break;
        if (!Ok(g)) {
          Diagnose(SQL_HANDLE_STMT, st, d);
          return false;
        }
        // Must be tested before the length is worked out, because SQL_NULL_DATA is a marker and
        // not a byte count.
        if (ind == SQL_NULL_DATA) {
          null = true;
          break;
        }
        std::size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) ? sizeof buf - 1
                                                                                           : static_cast<std::size_t>(ind);
        text.append(buf, got);
        if (g == SQL_SUCCESS) break;
      }
      // NULL leaves the optional empty and a zero-length value becomes an empty string, so the two
      // stay distinct.
      if (!null) row[static_cast<std::size_t>(c - 1)] = std::move(text);
    }
    rs.rows.push_back(std::move(row));
  }
  // SQL_NO_DATA is the normal end of the rows; any other code here is a failure part way through.
  if (rc != SQL_NO_DATA) {
    Diagnose(SQL_HANDLE_STMT, st, d);
    return false;
  }
  return true;
}

// A statement handle freed at the end of a scope.
struct Statement {
  SQLHSTMT st = SQL_NULL_HSTMT;
  std::atomic<SQLHSTMT>* current;
  // A failed allocation leaves st null with the reason in d, so callers test st before using it.
  // Passing null for cur keeps the statement out of Cancel's reach.
  Statement(SQLHDBC dbc, std::atomic<SQLHSTMT>* cur, Diag& d) : current(cur) {
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) {
      Diagnose(SQL_HANDLE_DBC, dbc, d);
      st = SQL_NULL_HSTMT;
    }
    if (current) *current = st;
  }
  ~Statement() {
    // Cleared before the handle is freed, so that a Cancel starting afterwards finds nothing to
    // act on.
    if (current) *current = SQL_NULL_HSTMT;
    if (st) SQLFreeHandle(SQL_HANDLE_STMT, st);
  }
};

}  // namespace

std::unique_ptr<Client> Client::Connect(const std::string& text, long loginTimeout, Diag& d) {
  std::unique_ptr<Client> c(new Client);
  c->h_ = std::make_unique<Handles>();
  Handles& h = *c->h_;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env))) {
    d = {"HY001", "The ODBC driver manager could not allocate an environment.", 0};
    h.env = SQL_NULL_HENV;
    return nullptr;
  }
  // The version has to be declared before a connection handle can be allocated from the
  // environment.
  SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc);
  if (loginTimeout > 0)
    SQLSetConnectAttr(h.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0);
  // The ODBC call takes a non-const pointer, so it gets a copy of the caller's string.
  std::string t = text;
  SQLCHAR outText[1024];
  SQLSMALLINT outLen = 0;
  SQLRETURN rc = SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR*>(t.data()), static_cast<SQLSMALLINT>(t.size()),
                                  outText, sizeof outText, &outLen, SQL_DRIVER_NOPROMPT);
  if (!Ok(rc)) {
    Diagnose(SQL_HANDLE_DBC, h.dbc, d);
    // Freed and nulled here because the destructor would otherwise call SQLDisconnect on a
    // connection that was never made. The environment is left for the destructor, which runs when
    // c goes out of scope.
    SQLFreeHandle(SQL_HANDLE_DBC, h.dbc);
    h.dbc = SQL_NULL_HDBC;
    return nullptr;
  }
  return c;
}

Client::~Client() {
  if (!h_) return;
  if (h_->dbc) {
    SQLDisconnect(h_->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, h_->dbc);
  }
  if (h_->env) SQLFreeHandle(SQL_HANDLE_ENV, h_->env);
}

bool Client::Run(const std::string& sql, const std::vector<Text>& params, long timeout, std::vector<Result>& out,
                 Diag& d) {
  Statement s(h_->dbc, &h_->current, d);
  if (!s.st) return false;
  if (timeout > 0) SQLSetStmtAttr(s.st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0);
  std::string text = sql;
  if (!Ok(SQLPrepare(s.st, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
    Diagnose(SQL_HANDLE_STMT, s.st, d);
    return false;
  }
  SQLSMALLINT count = 0;
  SQLNumParams(s.st, &count);
  // Checked before binding, so a mismatch is reported with state 07002, which the session turns
  // into adErrInvalidParamInfo. One value for two markers gives the first message, three values
  // the second.
  if (count != static_cast<SQLSMALLINT>(params.size())) {
    d = {"07002",
         count > static_cast<SQLSMALLINT>(params.size()) ? "No value given for one or more required parameters."
                                                        : "More parameter values were given than the statement takes.",
         0};
    return false;
  }
  // SQLBindParameter keeps the addresses of these buffers and SQLExecute reads them later. Both
  // vectors therefore get their full size up front and must not grow or go away before execution.
  std::vector<std::string> values(params.size());
  std::vector<SQLLEN> lengths(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    values[i] = params[i].value_or("");
    // SQL_NULL_DATA is what makes the parameter NULL; its empty string is just a buffer to point
    // at. The extra byte in the sizes below keeps the column size at 1 for an empty value, and
    // "abc" is bound with size 4 and length 3.
    lengths[i] = params[i] ? static_cast<SQLLEN>(values[i].size()) : SQL_NULL_DATA;
    SQLRETURN rc = SQLBindParameter(s.st, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                    values[i].size() + 1, 0, values[i].data(), static_cast<SQLLEN>(values[i].size() + 1),
                                    &lengths[i]);
    if (!Ok(rc)) {
      Diagnose(SQL_HANDLE_STMT, s.st, d);
      return false;
    }
  }
  SQLRETURN rc = SQLExecute(s.st);
  // An UPDATE or DELETE that matches no row may return SQL_NO_DATA; this counts as success with
  // zero rows affected.
  if (rc == SQL_NO_DATA) {
    Result r;
    r.affected = 0;
    out.push_back(std::move(r));
    return true;
  }
  if (!Ok(rc)) {
    Diagnose(SQL_HANDLE_STMT, s.st, d);
    return false;
  }
  // A batch can yield several results, and each becomes a Result of its own. Results appended
  // before a failing Fetch stay in out.
  do {
    Result r;
    if (!Fetch(s.st, r, d)) return false;
    out.push_back(std::move(r));
  } while (Ok(SQLMoreResults(s.st)));
  return true;
}

bool Client::Tables(Result& out, Diag& d) {
  // The null keeps this statement out of h_->current, so Cancel does not reach catalog queries.
  Statement s(h_->dbc, nullptr, d);
  if (!s.st) return false;
  if (!Ok(SQLTables(s.st, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0))) {
    Diagnose(SQL_HANDLE_STMT, s.st, d);
    return false;
  }
  return Fetch(s.st, out, d);
}

bool Client::PrimaryKeys(const std::string& table, Result& out, Diag& d) {
  Statement s(h_->dbc, nullptr, d);
  if (!s.st) return false;
  std::string t = table;
  if (!Ok(SQLPrimaryKeys(s.st, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(t.data()),
                         static_cast<SQLSMALLINT>(t.size())))) {
    Diagnose(SQL_HANDLE_STMT, s.st, d);
    return false;
  }
  return Fetch(s.st, out, d);
}

bool Client::CountParams(const std::string& sql, int& n, Diag& d) {
  Statement s(h_->dbc, nullptr, d);
  if (!s.st) return false;
  std::string text = sql;
  SQLSMALLINT count = 0;
  // The marker count is known only for a prepared statement, so the text is prepared but not
  // executed. n is left alone on failure.
  if (!Ok(SQLPrepare(s.st, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)) || !Ok(SQLNumParams(s.st, &count))) {
    Diagnose(SQL_HANDLE_STMT, s.st, d);
    return false;
  }
  n = count;
  return true;
}

bool Client::Begin(long isolation, Diag& d) {
  // The level must be set before the transaction starts. Positive values not named below become
  // read committed.
  if (isolation > 0) {
    SQLULEN level = isolation == adXactReadUncommitted ? SQL_TXN_READ_UNCOMMITTED
                    : isolation == adXactRepeatableRead ? SQL_TXN_REPEATABLE_READ
                    : isolation == adXactSerializable   ? SQL_TXN_SERIALIZABLE
                                                        : SQL_TXN_READ_COMMITTED;
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(level), 0);
  }
  // ODBC has no explicit begin: with autocommit off, the next statement opens the transaction.
  if (Ok(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) return true;
  Diagnose(SQL_HANDLE_DBC, h_->dbc, d);
  return false;
}

bool Client::End(bool commit, Diag& d) {
  bool ok = Ok(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK));
  // Read before the next call on this handle, which would replace the diagnostics.
  if (!ok) Diagnose(SQL_HANDLE_DBC, h_->dbc, d);
  SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  return ok;
}

void Client::Cancel() {
  // The handle is loaded once, so the test and the call use the same value.
  if (SQLHSTMT st = h_->current) SQLCancel(st);
}

namespace {
std::string Info(SQLHDBC dbc, SQLUSMALLINT what) {
  // Zeroed so that a failed SQLGetInfo yields an empty string.
  char buf[256] = {};
  SQLSMALLINT len = 0;
  SQLGetInfo(dbc, what, buf, sizeof buf, &len);
  return buf;
}
}  // namespace

std::string Client::DbmsName() { return Info(h_->dbc, SQL_DBMS_NAME); }
std::string Client::DbmsVersion() { return Info(h_->dbc, SQL_DBMS_VER); }
std::string Client::DatabaseName() { return Info(h_->dbc, SQL_DATABASE_NAME); }
std::string Client::DriverFile() { return Info(h_->dbc, SQL_DRIVER_NAME); }

std::string Client::IdentifierQuote() {
  std::string q = Info(h_->dbc, SQL_IDENTIFIER_QUOTE_CHAR);
  // ODBC reports a single blank when quoting is not supported; an empty result lets CallSyntax
  // join names without quotes.
  return q == " " ? std::string() : q;
}

NameCase Client::IdentifierCase() {
  SQLUSMALLINT v = 0;
  // If the call fails v stays 0 and, like the sensitive and mixed settings, gives AsGiven.
  SQLGetInfo(h_->dbc, SQL_IDENTIFIER_CASE, &v, sizeof v, nullptr);
  return v == SQL_IC_UPPER ? NameCase::Upper : v == SQL_IC_LOWER ? NameCase::Lower : NameCase::AsGiven;
}

}  // namespace dal::odbc
