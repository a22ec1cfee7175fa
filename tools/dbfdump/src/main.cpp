// dbfdump: prints a table's header, structure and records, or the records
// as delimited text.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "table_listing.h"
#include "tabletools/table_file.h"
#include "tabletools/tool_text.h"

namespace {

using tabletools::print_system_error;

constexpr const char* kProgram = "DBFDUMP";
constexpr const char* kExt = ".DBF";
constexpr std::size_t kMaxPath = 63;
// Upper limits that dump checks before it reads a descriptor or record; a header beyond them is
// refused.
constexpr int kMaxFields = 256, kMaxRecordLength = 2048;

int usage() {
  std::fprintf(stderr, "\nUse:\n\n");
  std::fprintf(stderr, "\t%s filename\n", kProgram);
  std::fprintf(stderr, "-or-\n");
  std::fprintf(stderr, "\t%s -h filename\n", kProgram);
  std::fprintf(stderr, "-or-\n");
  std::fprintf(stderr, "\t%s -c[char] filename\n\n", kProgram);
  std::fprintf(stderr, "\tfilename is file name, if no extension is given, %s is assumed.\n", kExt);
  std::fprintf(stderr,
               "\t-h option means that only the file header ('structure') will\n\t    be displayed, otherwise both "
               "header and records are shown.\n\t-c option means dump in comma-separated format\n\t-cx option means "
               "dump fields separated by character x\n");
  return 1;
}

int missing_name() {
  std::printf("Missing file name\n");
  return usage();
}

// Filled by parse, which looks at one option at most, so headerOnly and delimited are not both
// set.
struct Options {
  bool headerOnly = false, delimited = false;
  char sep = ',';
  std::string name;
};

// 0 with the options, else the exit status after the message.
int parse(int argc, char** argv, Options& o) {
  if (argc < 2) return missing_name();
  std::string first = argv[1];
  int nameAt = 1;
  if (first == "-h" || first == "-H") {
    o.headerOnly = true;
    nameAt = 2;
  } else if (first.size() >= 2 && first[0] == '-' && (first[1] == 'c' || first[1] == 'C')) {
    o.delimited = true;
    // The character right after -c becomes the separator and later ones are ignored: -c; gives a
    // semicolon, plain -c keeps the comma.
    if (first.size() > 2) o.sep = first[2];
    nameAt = 2;
  }
  // With -h alone argc is 2 and the name is expected at index 2, so this catches an option with no
  // file name after it.
  if (argc <= nameAt) return missing_name();
  o.name = argv[nameAt];
  // Measured before the default extension is added, so a name of 63 characters still passes.
  if (o.name.size() > kMaxPath) {
    std::fprintf(stderr, "Path name too long\n");
    return usage();
  }
  o.name = tabletools::with_default_ext(o.name, kExt);
  return 0;
}

// Reads the descriptors, printing the structure rows; the listed columns.
int read_fields(std::FILE* f, int count, const Options& o, std::vector<dbfdump::Column>& cols) {
  if (!o.delimited) dbfdump::print_structure_top();
  // Byte 0 of a record is its status, so the first field starts at 1.
  int start = 1;
  for (int i = 0; i < count; ++i) {
    std::uint8_t raw[kDbfDescSize];
    if (!tabletools::read_or_report(f, raw, sizeof raw, "Reading field descriptor", "field")) return 1;
    DbfDescriptor d = dbf_decode_descriptor(raw);
    // The start is taken and moved on before the type is looked at, so a skipped field still takes
    // up its width. With widths 2, 3 and 2 and an unknown second type, the third field is still
    // read from byte 6.
    int at = start;
    start += d.width;
    if (d.type == 0) continue;
    if (!dbfdump::type_name(d.type)) {
      // Goes to stderr so that a delimited dump on stdout holds nothing but records. The field
      // gets no column and the dump goes on.
      std::fprintf(stderr, "Unknown field type %02x", d.type);
      if (std::isprint(d.type)) std::fprintf(stderr, "='%c'\n", d.type);
      std::fprintf(stderr, "\n");
      continue;
    }
    if (!o.delimited) dbfdump::print_structure_row(i, d);
    cols.push_back({static_cast<char>(d.type), d.width, at, d.name});
  }
  if (!o.delimited) dbfdump::print_structure_bottom();
  return 0;
}

// Reads the records one after another from where dump has placed the file. A short or failed read
// ends the listing with status 1, after the earlier records have been printed.
int list_records(std::FILE* f, const DbfHeaderInfo& h, const Options& o, const std::vector<dbfdump::Column>& cols) {
  int recLen = static_cast<std::int16_t>(h.recLen);
  // Fields that reach past the record read as blanks there.
  std::size_t size = static_cast<std::size_t>(recLen);
  // The buffer must cover the furthest column, not just the record. With a record of 15 bytes and
  // a column at 14 of width 4 it gets 18 bytes; reads fill the first 15 and the last 3 keep their
  // blanks.
  for (const auto& c : cols) size = std::max(size, static_cast<std::size_t>(c.start + c.width));
  std::vector<std::uint8_t> rec(size, ' ');
  if (!o.delimited) dbfdump::print_record_heading(cols);
  for (std::uint32_t n = 1; n <= h.recCount; ++n) {
    if (!tabletools::read_or_report(f, rec.data(), static_cast<std::size_t>(recLen), "Reading record", "record"))
      return 1;
    if (o.delimited)
      dbfdump::print_delimited(rec.data(), cols, o.sep);
    else
      dbfdump::print_record(static_cast<long>(n), rec.data(), cols);
  }
  return 0;
}

// Checks the field count and record length before anything uses them: list_records turns the
// record length into a buffer size and relies on it being positive.
int dump(std::FILE* f, const Options& o) {
  std::uint8_t raw[kDbfHeaderSize];
  if (!tabletools::read_or_report(f, raw, sizeof raw, "Reading file header", "file header", "ERROR - ")) return 1;
  DbfHeaderInfo h = dbf_decode_header(raw);
  int fields = h.fieldCount();
  if (!o.delimited) dbfdump::print_header(o.name, h, fields);
  if (fields < 1 || fields > kMaxFields) {
    std::printf("Bad number of fields\n");
    return 1;
  }
  // Taken as a signed 16-bit number, so 0xFFFF becomes -1 and is refused. The least accepted
  // length, 2, is the status byte and one byte of data.
  int recLen = static_cast<std::int16_t>(h.recLen);
  if (recLen < 2 || recLen > kMaxRecordLength) {
    std::printf("Bad record length\n");
    return 1;
  }
  if (std::fseek(f, kDbfHeaderSize, SEEK_SET) != 0) {
    print_system_error("Seeking to field table");
    return 1;
  }
  std::vector<dbfdump::Column> cols;
  if (int rc = read_fields(f, fields, o, cols)) return rc;
  if (o.headerOnly) return 0;
  // Goes by the header's own length rather than by where the descriptors ended, which passes over
  // the terminator and anything else before the first record.
  if (std::fseek(f, static_cast<std::int16_t>(h.headerLen), SEEK_SET) != 0) {
    print_system_error("Seeking to records");
    return 1;
  }
  return list_records(f, h, o, cols);
}

}  // namespace

int main(int argc, char** argv) {
  std::fprintf(stderr, "%s v5.0\n\n", kProgram);
  Options o;
  if (int rc = parse(argc, argv, o)) return rc;
  // The path opened is what on_disk returns, while the messages and the listing show the name from
  // parse.
  std::FILE* f = std::fopen(tabletools::on_disk(o.name).c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "Cannot open '%s'\n", o.name.c_str());
    return 1;
  }
  int rc = dump(f, o);
  std::fclose(f);
  return rc;
}
