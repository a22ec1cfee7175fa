// Makes the empty line database a new project's is copied from.
#include <cstdio>
#include <string>

#include "linedb/line_schema.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <new database file>\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!linedb::CreateLineDatabase(argv[1], error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
