/*
 * Creates a line database in a temporary folder of its own, removes both at the end, and passes
 * SQL to the sqlite3 shell in between.
 */
#include "line_db_fixture.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "linedb/line_schema.h"

namespace linecfg {

LineDbFile::LineDbFile() {
  char pattern[] = "/tmp/linecfgXXXXXX";
  dir_ = mkdtemp(pattern);
  path_ = dir_ + "/Sales.mdb";
  std::string error;
  EXPECT_TRUE(linedb::CreateLineDatabase(path_, error)) << error;
}

LineDbFile::~LineDbFile() { std::filesystem::remove_all(dir_); }

// The statement stands in double quotes for the shell, so its SQL text must use single quotes.
void LineDbFile::Sql(const std::string& sql) const {
  EXPECT_EQ(std::system(("sqlite3 '" + path_ + "' \"" + sql + "\"").c_str()), 0) << sql;
}

std::string LineDbFile::Query(const std::string& sql) const {
  std::string out;
  FILE* p = popen(("sqlite3 '" + path_ + "' \"" + sql + "\"").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

}  // namespace linecfg
