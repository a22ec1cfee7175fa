// One open database connection of a client library, behind one interface:
// statements with positional parameters ("?"), always bound, never spliced.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/variant.h"
#include "dbaccess/dal.h"

namespace dal {

struct Column {
  std::u16string name;
  long type = adVarWChar;
  long definedSize = 0;
  BYTE precision = 0, scale = 0;
  bool nullable = true;
  // Where the column comes from, for writing changes back; empty when
  // unknown (an expression). tableId/columnId: the server's numbers when the
  // names are resolved later.
  std::u16string baseTable, baseColumn;
  long tableId = 0, columnId = 0;
};

struct ResultSet {
  std::vector<Column> columns;
  std::vector<std::vector<com::Variant>> rows;
  long affected = -1;
  bool HasRows() const { return !columns.empty(); }
};

struct Failure {
  HRESULT hr = E_FAIL;
  std::u16string text;
  std::u16string sqlState;
  long native = 0;
  std::u16string source;
};

// Key/value pairs of a connection string ("k=v;k2={v;2}").
struct ConnectionString {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  static ConnectionString Parse(std::u16string_view text);
  // The value of the first of the keys present (case-insensitive), or empty.
  std::u16string Get(std::initializer_list<std::u16string_view> keys) const;
  bool Has(std::initializer_list<std::u16string_view> keys) const;
};

enum class Provider { Sqlite, Postgres, Odbc };

struct OpenRequest {
  std::u16string text;   // the connection string as given
  std::u16string provider;   // the Provider property when the string names none
  std::u16string user, password;
  long timeoutSeconds = 15;
  long mode = adModeUnknown;
};

class Session {
 public:
  virtual ~Session() = default;
  // Runs one or more statements; one result per statement.
  virtual bool Run(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
                   Failure& f) = 0;
  virtual bool Begin(long isolation, Failure& f) = 0;
  virtual bool Commit(Failure& f) = 0;
  virtual bool Rollback(Failure& f) = 0;
  // Tables and views: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE.
  virtual bool Tables(ResultSet& out, Failure& f) = 0;
  // Fills baseTable/baseColumn where only the server's numbers are known.
  virtual bool ResolveBase(std::vector<Column>&, Failure&) { return true; }
  virtual bool KeyColumns(const std::u16string& table, std::vector<std::u16string>& out, Failure& f) = 0;
  // Number of parameters the statement takes.
  virtual bool CountParameters(const std::u16string& sql, int& n, Failure& f) = 0;
  // Stops a statement running on another thread.
  virtual void Interrupt() = 0;
  virtual std::u16string ProductName() = 0;
  virtual std::u16string ProductVersion() = 0;
  virtual std::u16string Database() = 0;
  virtual void SetTimeout(long seconds) { (void)seconds; }
  // Call syntax of a stored procedure with n parameters, from the parts of
  // its name (each a plain identifier, schema first); each part is quoted.
  virtual std::u16string CallSyntax(const std::vector<std::u16string>& name, int n, bool& supported) = 0;
  // Runs a procedure call: never through a path that takes several
  // statements.
  virtual bool RunCall(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
                       Failure& f) {
    return Run(sql, params, out, f);
  }
  // Runs one statement that will run again: a session may keep it prepared
  // and run it from there next time. A text of several statements runs once.
  virtual bool RunKept(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
                       Failure& f) {
    return Run(sql, params, out, f);
  }
  std::u16string QuoteName(std::u16string_view name) const;
  // A table as the database reported it, ready for a statement.
  virtual std::u16string TableReference(const std::u16string& table) const { return QuoteName(table); }
  // Whether INSERT and UPDATE can hand the written row back (RETURNING).
  virtual bool Returns() const { return false; }
  Provider kind = Provider::Sqlite;
  std::u16string providerName;
  // Serialises the client library's use of this connection.
  std::mutex mu;
};

std::unique_ptr<Session> OpenSession(const OpenRequest& r, Failure& f);
std::unique_ptr<Session> OpenSqlite(const ConnectionString& cs, const OpenRequest& r, Failure& f);
std::unique_ptr<Session> OpenPostgres(const ConnectionString& cs, const OpenRequest& r, Failure& f);
std::unique_ptr<Session> OpenOdbc(const ConnectionString& cs, const OpenRequest& r, Failure& f);

// Column type of a declared SQL type name ("VARCHAR(20)", "INTEGER").
long TypeOfDeclaration(std::u16string_view decl);
// The value a client library gave as text, as the variant of the column type
// (the text itself when it does not read as that type).
com::Variant ValueOfText(std::u16string_view text, long type);
// A stored integer: VT_I4 when it fits and the column is not a wide one, else
// its decimal text.
com::Variant ValueOfInteger(long long v, long type);
// Parameter values as text for libraries that take text.
bool TextOfValue(const VARIANT& v, std::u16string& out);
// Hexadecimal text of bytes (binary values reach scripts as such).
std::u16string HexOf(const unsigned char* p, std::size_t n);
// The parts of a procedure name, plain or schema-qualified ("name",
// "schema.name"), each an identifier of letters, digits, '_' and '$' that
// starts with a letter or '_'; false for anything else.
bool ProcedureNameParts(std::u16string_view name, std::vector<std::u16string>& parts);

}  // namespace dal
