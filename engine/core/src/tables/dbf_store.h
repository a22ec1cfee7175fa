// The module's tables and the record I/O shared by its source files.
#pragma once
#include "dbf_table.h"
#include "engine/grown_table.h"

// Entries are made when first taken: one never made is free.
struct DbfTables {
  DbfSettings set;
  GrownTable<DbfBase> bases;
  GrownTable<DbfDesc> baseDescs, recDescs;
  GrownTable<DbfRecord> recs;
  bool ready = false;
};
extern DbfTables g_dbf;

// Writes the record buffer to its place: 0, or a negative code after reporting.
int dbf_write_record(DbfBase& b, DbfRecord& r);
