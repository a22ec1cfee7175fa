// The module's tables and the record I/O shared by its source files.
#pragma once
#include <vector>

#include "dbf_table.h"

struct DbfTables {
  DbfSettings set;
  std::vector<DbfBase> bases;
  std::vector<DbfDesc> baseDescs, recDescs;
  std::vector<DbfRecord> recs;
  bool ready = false;
};
extern DbfTables g_dbf;

// Writes the record buffer to its place: 0, or a negative code after reporting.
int dbf_write_record(DbfBase& b, DbfRecord& r);
