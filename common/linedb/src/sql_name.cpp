/*
 * Turns a name into one quoted SQL identifier, doubling each quote inside it, so that a"b becomes
 * "a""b".
 */
#include "linedb/sql_name.h"

#include <sqlite3.h>

#include "linedb/db_report.h"

namespace linedb {

std::string QuoteName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos)
    throw DbFailure{"A name holds a NUL character.", sqlite3_errstr(SQLITE_MISUSE)};
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace linedb
