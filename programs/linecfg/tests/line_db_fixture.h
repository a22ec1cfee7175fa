// A fresh line database in a temporary folder, filled and read with the
// sqlite3 shell so the tests do not check the library with itself.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace linecfg {

class LineDbFile {
 public:
  LineDbFile();
  ~LineDbFile();
  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }
  void Sql(const std::string& sql) const;
  // The query's rows, one line each, columns separated by '|'.
  std::string Query(const std::string& sql) const;

 private:
  std::string dir_, path_;
};

}  // namespace linecfg
