/*
 * Turns the text definition of a table into a list of field descriptors and the record length they
 * add up to. read_definitions takes one line at a time and hands it to add_field, which splits it
 * at the commas, checks the items from left to right and appends the field. The first failed check
 * prints its message and its false result ends the reading; fields accepted before it stay in the
 * list.
 */
#include "field_definitions.h"

#include <cstdlib>
#include <cstring>

#include "tabletools/tool_text.h"

namespace dbfbuild {
namespace {

constexpr int kLineChars = 80;   // lines of up to 79 characters

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Empty items are kept so that positions stay fixed: "A,,3" gives "A", "" and "3".
std::vector<std::string> items_of(const std::string& line) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (;;) {
    std::size_t comma = line.find(',', from);
    items.push_back(trim(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return items;
}

// A number item: at most 3 characters, read as atoi reads it; 0 counts only
// when the text is "0". -1 when it is no number.
int small_number(const std::string& item) {
  // Three characters keep the value within what atoi can hold. "12x" counts as 12, while "00" is
  // refused; -1 lies below the minimum of both callers.
  if (item.size() > 3) return -1;
  int n = std::atoi(item.c_str());
  if (n == 0 && item != "0") return -1;
  return n;
}

// The format must take exactly one int. The result is always false, so a caller can return it
// directly.
bool fail(const char* format, int value) {
  std::printf("Error - ");
  std::printf(format, value);
  std::printf("\n");
  return false;
}

bool add_field(const std::string& line, Definitions& d) {
  int recno = static_cast<int>(d.fields.size()) + 1;
  std::vector<std::string> it = items_of(line);
  // Missing items become empty strings, so it[1] to it[3] can be read without a check and fail on
  // their content. Items after the fourth are ignored.
  it.resize(std::max<std::size_t>(it.size(), 4));
  std::string name = tabletools::upper_ascii(it[0]);
  if (name.empty() || name.size() > 11) return fail("Illegal field name recno %d", recno);
  // The new name is already in upper case, as are the stored ones, so "Id" after "ID" is a
  // duplicate.
  for (const DbfDescriptor& f : d.fields)
    if (name == f.name) return fail("Duplicate field name recno %d", recno);
  // The length is tested first because strchr would also find the terminating zero of an empty
  // item.
  if (it[1].size() != 1 || !std::strchr("CcLlNnDd", it[1][0])) return fail("Illegal field type recno %d", recno);
  char type = tabletools::upper_ascii(it[1])[0];
  int width = small_number(it[2]);
  if (width < 1 || width > 255) return fail("Illegal field width recno %d", recno);
  int decs = 0;
  // Decimals are read for numbers only; for other types a fourth item is ignored and 0 is stored.
  if (type == 'N') {
    decs = small_number(it[3]);
    if (decs < 0 || decs > 255) return fail("Illegal field decimals recno %d", recno);
  }
  // The sum is checked before the field is added: 32 fields of width 255 make 8160, and a 33rd
  // would pass 8192 and is refused.
  d.recordLength += width;
  if (d.recordLength > kMaxRecordLength) return fail("Record Length exceeds maximum %d", kMaxRecordLength);
  DbfDescriptor f;
  std::memcpy(f.name, name.data(), name.size());
  f.type = static_cast<std::uint8_t>(type);
  f.width = static_cast<std::uint8_t>(width);
  f.decimals = static_cast<std::uint8_t>(decs);
  d.fields.push_back(f);
  std::printf("%4c %6d   %s\n", type, width, f.name);
  return true;
}

}  // namespace

bool read_definitions(std::FILE* in, Definitions& d) {
  char buf[kLineChars];
  while (std::fgets(buf, sizeof buf, in)) {
    std::string line(buf);
    while (!line.empty() && blank(line.back())) line.pop_back();
    // A line of blanks alone also ends the definitions, and whatever follows it is not read.
    if (line.empty()) break;
    // Tested before the line is parsed, so 512 fields are accepted and a 513th line is an error
    // whatever it contains.
    if (static_cast<int>(d.fields.size()) == kMaxFields) return fail("Number of fields exceeds maximum %d", kMaxFields);
    if (!add_field(line, d)) return false;
  }
  return true;
}

}  // namespace dbfbuild
