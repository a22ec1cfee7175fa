// The schema's rows of CConfigDatabase: the lists of tables and of a table's
// columns, read whole when opened and handed out row by row.
#include "catalog_reads.h"
#include "linedb/column_types.h"
#include "linedb/config_database.h"
#include "linedb/db_report.h"

namespace linedb {

// Replaces whatever list was open and starts at its first row. Both callers fill a local list
// first, so a catalog read that throws leaves the earlier schema as it was.
bool CConfigDatabase::OpenSchema(std::vector<SchemaRow> rows) {
  schema_ = std::move(rows);
  next_ = 0;
  schemaOpen_ = true;
  return true;
}

// The end is given once: with two rows, the first two calls copy them, the third returns false and
// closes the schema, and a fourth throws as if none had been opened.
bool CConfigDatabase::NextSchemaRow(SchemaRow& row) {
  if (!schemaOpen_)
    throw DbFailure{"Operation is not allowed when the object is closed.", sqlite3_errstr(SQLITE_MISUSE)};
  if (next_ >= schema_.size()) {
    schemaOpen_ = false;
    schema_.clear();
    return false;
  }
  row = schema_[next_++];
  return true;
}

bool CConfigDatabase::OpenTableSchema() {
  return Reporting(DbOperation::OpenTableSchema, [this] {
    std::vector<SchemaRow> rows;
    for (const CatalogTable& t : CatalogTables(OpenHandle(*this)))
      if (t.type == "TABLE") rows.push_back({t.name});
    return OpenSchema(std::move(rows));
  });
}

bool CConfigDatabase::GetNextTable(std::string& name) {
  return Reporting(DbOperation::GetNextTable, [&] {
    SchemaRow row;
    // The end returns false without a throw and leaves the caller's name as it was.
    if (!NextSchemaRow(row)) return false;
    name = row.name;
    return true;
  });
}

bool CConfigDatabase::OpenFieldSchema(const std::string& table) {
  return Reporting(DbOperation::OpenFieldSchema, [&] {
    std::vector<SchemaRow> rows;
    for (const CatalogColumn& c : CatalogColumns(OpenHandle(*this), table)) {
      ColumnType type = TypeOfDeclared(c.declared);
      // Only a type with a length passes its size on; the others give 0 even when their values
      // have a fixed size.
      rows.push_back({c.name, type.schemaType, type.hasLength ? type.definedSize : 0});
    }
    return OpenSchema(std::move(rows));
  });
}

bool CConfigDatabase::GetNextField(std::string& name, std::int16_t& type, long& maxLength) {
  return Reporting(DbOperation::GetNextField, [&] {
    SchemaRow row;
    if (!NextSchemaRow(row)) return false;
    name = row.name;
    type = row.type;
    maxLength = row.maxLength;
    return true;
  });
}

}  // namespace linedb
