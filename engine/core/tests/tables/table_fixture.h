// Fixtures of the table tests: a private directory on a memory file system,
// DBF files written byte by byte, and the independent NTX tool.
#pragma once
#include <string>
#include <vector>

struct FieldSpec {
  std::string name;
  char type;
  int width, decimals;
  std::string indexRef;   // base name of the field's index file, or empty
};

struct TableDir {
  TableDir();
  ~TableDir();
  std::string path(const std::string& name) const;
  std::string dir;
};

// A DBF with these fields and 'records' (each the full record, status first).
void write_dbf(const std::string& path, const std::vector<FieldSpec>& fields,
               const std::vector<std::string>& records = {});
// Runs ntx_tool.py with these arguments; its exit code, output in 'out'.
int ntx_tool(const std::vector<std::string>& args, std::string* out = nullptr);
// Module limits at their defaults, tables and indexes set up afresh.
void setup_tables(int maxRecBytes = 128);
std::string file_bytes(const std::string& path);
