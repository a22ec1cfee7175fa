// The parts of a table dump: the header block, the structure table with
// code page 437 frame characters, the record heading and the records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dbf_layout.h"

namespace dbfdump {

// A field that gets a column in the record listing.
struct Column {
  char type;
  int width, start;
  std::string name;
};

void print_header(const std::string& file, const DbfHeaderInfo& h, int fields);
void print_structure_top();
void print_structure_row(int number, const DbfDescriptor& d);
void print_structure_bottom();
void print_record_heading(const std::vector<Column>& cols);
// 'rec' holds at least the end of the last column.
void print_record(long number, const std::uint8_t* rec, const std::vector<Column>& cols);
void print_delimited(const std::uint8_t* rec, const std::vector<Column>& cols, char sep);
// The type's column text, or null for a type the listing does not know.
const char* type_name(std::uint8_t type);

}  // namespace dbfdump
