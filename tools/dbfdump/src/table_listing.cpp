/*
 * Formats a table dump on stdout, as framed rows or as delimited text. The caller prints the
 * header block, then the structure table as top, rows and bottom, then the heading and one line
 * per record. Nothing is kept between calls: the column list carries each field's place and width
 * from the descriptors to the record lines. Memo fields are left out of the heading and of both
 * record forms, so the columns line up.
 */
#include "table_listing.h"

#include <cstdio>

namespace dbfdump {
namespace {

// Box-drawing characters in UTF-8, as kxmem draws its frame: readable on
// the terminals the tools run in.
constexpr const char* kTop = "┌───────┬──────────────┬──────┬───────┬───────┬──────────────┐\n";
constexpr const char* kTitles = "│ Field │ Name         │ Type │ Width │ Decs  │ Index        │\n";
constexpr const char* kRule = "╞═══════╪══════════════╪══════╪═══════╪═══════╪══════════════╡\n";
constexpr const char* kBottom = "└───────┴──────────────┴──────┴───────┴───────┴──────────────┘\n";
constexpr const char* kBar = "│";
constexpr const char* kDoubleBar = "║";

}  // namespace

// The null result is how the caller finds fields to leave out. print_structure_row hands the
// result straight to printf, so a type must be tested here first.
const char* type_name(std::uint8_t type) {
  switch (type) {
    case 'C': return "Char";
    case 'D': return "Date";
    case 'L': return "Log";
    case 'M': return "Memo";
    case 'N': return "Num";
    default: return nullptr;
  }
}

void print_header(const std::string& file, const DbfHeaderInfo& h, int fields) {
  std::printf("File                  %s\n", file.c_str());
  // Shows the low four bits alone, so a version byte of 0x83 prints as 3.
  std::printf("Version               %x\n", h.version & 0x0F);
  std::printf("Date last accessed    %02d/%02d/%02d\n", h.month, h.day, h.year);
  std::printf("Records in file       %ld\n", static_cast<long>(h.recCount));
  std::printf("Header size (bytes)   %d\n", static_cast<std::int16_t>(h.headerLen));
  std::printf("Record length (bytes) %d\n", static_cast<std::int16_t>(h.recLen));
  std::printf("Fields in structure   %d\n", fields);
  std::printf("\n");
}

void print_structure_top() {
  std::printf("%s%s%s", kTop, kTitles, kRule);
}

void print_structure_row(int number, const DbfDescriptor& d) {
  std::printf("%s %-4d  %s %-12s %s %-4s %s %-5d %s %-5d %s", kBar, number, kBar, d.name, kBar, type_name(d.type), kBar,
              d.width, kBar, d.decimals, kBar);
  // Both forms fill 14 cells, which keeps the frame straight: 13 for the padded index name plus a
  // blank, or the fixed text for none.
  if (d.indexed())
    std::printf("%-13s %s", (std::string(d.ref) + ".NTX").c_str(), kBar);
  else
    std::printf(" [None]       %s", kBar);
  std::printf("\n");
}

void print_structure_bottom() { std::printf("%s\n", kBottom); }

void print_record_heading(const std::vector<Column>& cols) {
  std::printf("%s %sRec %s", kBar, kBar, kDoubleBar);
  for (const Column& c : cols) {
    if (c.type == 'M') continue;
    char format[16];
    // Builds the format from the width: %7s for a numeric field of 7, to match right-aligned
    // numbers, and %-6s for a character field of 6.
    std::snprintf(format, sizeof format, c.type == 'N' ? "%%%ds" : "%%-%ds", c.width);
    // Cut to the width because printf pads but does not shorten: OK over a one-byte field prints
    // as O.
    std::printf(format, c.name.substr(0, static_cast<std::size_t>(c.width)).c_str());
    std::printf("%s", kBar);
  }
  std::printf("\n");
}

void print_record(long number, const std::uint8_t* rec, const std::vector<Column>& cols) {
  std::printf("%s%c", kBar, rec[0]);
  std::printf("%s%-4ld%s", kBar, number, kDoubleBar);
  // A blank marks a live record and an asterisk a deleted one. With any other status the field
  // bytes are not printed.
  if (rec[0] != ' ' && rec[0] != '*') {
    std::printf("*** Bad record status = %02x\n", rec[0]);
    return;
  }
  for (const Column& c : cols) {
    if (c.type == 'M') continue;
    std::fwrite(rec + c.start, 1, static_cast<std::size_t>(c.width), stdout);
    std::printf("%s", kBar);
  }
  std::printf("\n");
}

// Drops trailing blanks but keeps leading ones, and puts the separator after the last field too,
// as in "A1;  12.50;T;". The status byte is not looked at, so deleted records are written like
// live ones.
void print_delimited(const std::uint8_t* rec, const std::vector<Column>& cols, char sep) {
  for (const Column& c : cols) {
    if (c.type == 'M') continue;
    int n = c.width;
    while (n > 0 && rec[c.start + n - 1] == ' ') --n;
    std::fwrite(rec + c.start, 1, static_cast<std::size_t>(n), stdout);
    std::putchar(sep);
  }
  std::printf("\n");
}

}  // namespace dbfdump
