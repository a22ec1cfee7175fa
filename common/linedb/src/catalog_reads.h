// What the catalog and the schema read of a database's definition: its
// tables and a table's columns, with the stand-in column of a table that has
// none of its own left out (SQLite keeps no table without a column).
#pragma once
#include <sqlite3.h>

#include <string>
#include <vector>

#include "linedb/ado_connection.h"

namespace linedb {

// The only column of a table made without columns; dropped once it has one.
inline constexpr char kStandInColumn[] = "qel_no_columns";

struct CatalogTable {
  std::string name;
  std::string type;  // "TABLE", "SYSTEM TABLE" or "VIEW"
};

struct CatalogColumn {
  std::string name;
  std::string declared;  // its declared type
};

// The open connection's handle; closed, it throws DbFailure.
sqlite3* OpenHandle(const CAdoConnection& connection);
// Tables and views by name, without regard to case.
std::vector<CatalogTable> CatalogTables(sqlite3* db);
// A table's columns in their order; none for an unknown table.
std::vector<CatalogColumn> CatalogColumns(sqlite3* db, const std::string& table);
// True when the table's only column is the stand-in.
bool HasStandInOnly(sqlite3* db, const std::string& table);

}  // namespace linedb
