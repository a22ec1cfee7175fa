// The catalog's operations of CConfigDatabase.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalog_reads.h"
#include "linedb/column_types.h"
#include "linedb/config_database.h"
#include "linedb/db_report.h"
#include "linedb/sql_name.h"
#include "platform/path.h"
#include "sql_statement.h"

namespace linedb {
namespace {

// The operations that report nothing themselves: the caller gets DbError.
template <class Body>
auto Raising(Body&& body) {
  // Only the description travels on in DbError; the SQLite code text that DbFailure also carries
  // is dropped here. The body's own value is passed back unchanged.
  try {
    return body();
  } catch (const DbFailure& f) {
    throw DbError(f.description);
  }
}

// A table or a column by its position in the catalog.
template <class Item>
Item At(const std::vector<Item>& items, long position) {
  // Positions count from zero: with three tables 0 to 2 are accepted, while 3 and -1 throw. An
  // empty list refuses every position.
  if (position < 0 || static_cast<std::size_t>(position) >= items.size())
    throw DbFailure{"Item cannot be found in the collection corresponding to the requested name or ordinal.",
                    sqlite3_errstr(SQLITE_RANGE)};
  // The item is returned by value because callers pass a temporary list that is gone after the
  // call.
  return items[static_cast<std::size_t>(position)];
}

// The trailing blank lets callers append the clause directly, as in "RENAME TO" or "ADD COLUMN".
std::string AlterTable(const std::string& table) { return "ALTER TABLE " + QuoteName(table) + " "; }

}  // namespace

bool CConfigDatabase::CreateDatabase(const std::string& path) {
  return Reporting(DbOperation::CreateDatabase, [&] {
    // An empty file is an empty database; made here so that an existing one
    // is never taken over.
    const std::string file = plat::NormalizeSeparators(path);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
      throw DbFailure{errno == EEXIST ? "Database already exists." : file + ": " + std::strerror(errno),
                      sqlite3_errstr(SQLITE_CANTOPEN)};
    ::close(fd);
    return true;
  });
}

long CConfigDatabase::GetTableCount() {
  return Raising([this] { return static_cast<long>(CatalogTables(OpenHandle(*this)).size()); });
}

void CConfigDatabase::GetTableInfo(long position, TableInfo& out) {
  Raising([&] {
    sqlite3* db = OpenHandle(*this);
    const CatalogTable table = At(CatalogTables(db), position);
    // Filled only after both reads have succeeded, so a bad position or a closed connection leaves
    // the caller's struct as it was. The count comes from CatalogColumns, so a table fresh from
    // CreateTable shows 0 columns.
    out = {table.name, table.type, static_cast<long>(CatalogColumns(db, table.name).size())};
  });
}

void CConfigDatabase::DeleteTable(const std::string& name) {
  Raising([&] { RunSql(OpenHandle(*this), "DROP TABLE " + QuoteName(name)); });
}

bool CConfigDatabase::CreateTable(const std::string& name) {
  return Reporting(DbOperation::CreateTable, [&] {
    RunSql(OpenHandle(*this), "CREATE TABLE " + QuoteName(name) + "(" + QuoteName(kStandInColumn) + ")");
    return true;
  });
}

bool CConfigDatabase::RenameTable(const std::string& oldName, const std::string& newName) {
  return Reporting(DbOperation::RenameTable, [&] {
    RunSql(OpenHandle(*this), AlterTable(oldName) + "RENAME TO " + QuoteName(newName));
    return true;
  });
}

void CConfigDatabase::GetFieldInfo(long table, long column, FieldInfo& out) {
  Raising([&] {
    sqlite3* db = OpenHandle(*this);
    const CatalogColumn c = At(CatalogColumns(db, At(CatalogTables(db), table).name), column);
    ColumnType type = TypeOfDeclared(c.declared);
    out = {c.name, type.adoType, type.definedSize};
  });
}

bool CConfigDatabase::CreateField(const std::string& table, const std::string& column, int adoType,
                                  int definedSize) {
  return Reporting(DbOperation::CreateField, [&] {
    sqlite3* db = OpenHandle(*this);
    const std::string declared = DeclaredType(adoType, definedSize);
    // DeclaredType answers an unknown type number with an empty string. It is refused before the
    // table is touched.
    if (declared.empty())
      throw DbFailure{"Type " + std::to_string(adoType) + " is invalid.", sqlite3_errstr(SQLITE_MISMATCH)};
    Atomically(db, [&] {
      const bool standIn = HasStandInOnly(db, table);
      RunSql(db, AlterTable(table) + "ADD COLUMN " + QuoteName(column) + " " + declared);
      // Dropped after the ADD, not before, because SQLite will not drop a table's only column.
      if (standIn) RunSql(db, AlterTable(table) + "DROP COLUMN " + QuoteName(kStandInColumn));
    });
    return true;
  });
}

void CConfigDatabase::DeleteField(const std::string& table, const std::string& column) {
  Raising([&] {
    sqlite3* db = OpenHandle(*this);
    Atomically(db, [&] {
      // The last column gives way to the stand-in: a table keeps one.
      std::vector<CatalogColumn> columns = CatalogColumns(db, table);
      if (columns.size() == 1 && columns.front().name == column)
        RunSql(db, AlterTable(table) + "ADD COLUMN " + QuoteName(kStandInColumn));
      RunSql(db, AlterTable(table) + "DROP COLUMN " + QuoteName(column));
    });
  });
}

}  // namespace linedb
