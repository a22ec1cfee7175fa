// The definition file of a new table: one field a line, "name,type,width"
// and for numbers ",decs".
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "dbf_layout.h"

namespace dbfbuild {

constexpr int kMaxFields = 512;
constexpr int kMaxRecordLength = 8192;

struct Definitions {
  std::vector<DbfDescriptor> fields;
  int recordLength = 0;   // the sum of the widths
};

// Reads lines until the end or an empty line, printing each accepted field.
// False after printing "Error - <message>" for the first bad line.
bool read_definitions(std::FILE* in, Definitions& defs);

}  // namespace dbfbuild
