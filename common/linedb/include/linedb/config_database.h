// A line database with its catalog: tables and their columns counted,
// described, created, renamed and deleted, and the schema's lists of the
// tables and of a table's columns read row by row. The reporting operations
// (CreateDatabase, CreateTable, RenameTable, CreateField and the schema's)
// show one box on failure and return false; the others throw DbError.
// Table and column names may be any text: they are always quoted.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "linedb/ado_connection.h"
#include "linedb/db_report.h"

namespace linedb {

struct TableInfo {
  std::string name;
  std::string type;  // "TABLE", "SYSTEM TABLE" or "VIEW"
  long columns = 0;
};

struct FieldInfo {
  std::string name;
  int type = 0;  // AdoType
  int definedSize = 0;
};

class CConfigDatabase : public CAdoConnection {
 public:
  // A new, empty database file at 'path'; an existing file is refused. The
  // connection is not opened.
  bool CreateDatabase(const std::string& path);

  // The catalog, in the order of the tables' names (without regard to case);
  // positions count from 0.
  long GetTableCount();
  void GetTableInfo(long position, TableInfo& out);
  void DeleteTable(const std::string& name);
  // A table without columns until CreateField gives it some.
  bool CreateTable(const std::string& name);
  bool RenameTable(const std::string& oldName, const std::string& newName);
  void GetFieldInfo(long table, long column, FieldInfo& out);
  bool CreateField(const std::string& table, const std::string& column, int adoType, int definedSize);
  void DeleteField(const std::string& table, const std::string& column);

  // The user's tables (no system table, no view), then each one's name; at
  // the end the rows close and the answer is false.
  bool OpenTableSchema();
  bool GetNextTable(std::string& name);
  // A table's columns (none for an unknown table), then each one's name,
  // schema type and maximum length (0 for a type without one).
  bool OpenFieldSchema(const std::string& table);
  bool GetNextField(std::string& name, std::int16_t& type, long& maxLength);

 private:
  struct SchemaRow {
    std::string name;
    std::int16_t type = 0;
    long maxLength = 0;
  };
  bool OpenSchema(std::vector<SchemaRow> rows);
  // The next schema row, false at the end (the rows then close); throws on
  // closed rows.
  bool NextSchemaRow(SchemaRow& row);

  std::vector<SchemaRow> schema_;
  std::size_t next_ = 0;
  bool schemaOpen_ = false;
};

}  // namespace linedb
