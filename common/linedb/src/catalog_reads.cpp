#include "catalog_reads.h"

#include "linedb/db_report.h"
#include "sql_statement.h"

namespace linedb {
namespace {

// Views are settled first, whatever their name. For the rest the prefix decides: sqlite_sequence
// gives "SYSTEM TABLE".
std::string TypeText(const std::string& name, const std::string& kind) {
  if (kind == "view") return "VIEW";
  return name.rfind("sqlite_", 0) == 0 ? "SYSTEM TABLE" : "TABLE";
}

std::vector<CatalogColumn> AllColumns(sqlite3* db, const std::string& table) {
  std::vector<CatalogColumn> out;
  SqlStatement st(db, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
  st.Bind(1, table);
  while (st.Row()) out.push_back({st.Text(0), st.Text(1)});
  return out;
}

}  // namespace

sqlite3* OpenHandle(const CAdoConnection& connection) {
  if (!connection.IsOpen())
    throw DbFailure{"Operation is not allowed when the object is closed.", sqlite3_errstr(SQLITE_MISUSE)};
  return connection.handle();
}

std::vector<CatalogTable> CatalogTables(sqlite3* db) {
  std::vector<CatalogTable> out;
  // Callers address tables by position in this list, so the order has to be the same on each call.
  SqlStatement st(db,
               "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
               "ORDER BY name COLLATE NOCASE, name");
  while (st.Row()) out.push_back({st.Text(0), TypeText(st.Text(0), st.Text(1))});
  return out;
}

std::vector<CatalogColumn> CatalogColumns(sqlite3* db, const std::string& table) {
  std::vector<CatalogColumn> out = AllColumns(db, table);
  std::erase_if(out, [](const CatalogColumn& c) { return c.name == kStandInColumn; });
  return out;
}

bool HasStandInOnly(sqlite3* db, const std::string& table) {
  std::vector<CatalogColumn> all = AllColumns(db, table);
  return all.size() == 1 && all.front().name == kStandInColumn;
}

}  // namespace linedb
