// ntxremove: clears the index reference of one field; the index file itself
// is left alone.
#include <cstdio>
#include <string>

#include "tabletools/table_file.h"
#include "tabletools/tool_text.h"
#include "platform/process.h"

namespace {

using namespace tabletools;

constexpr const char* kProgram = "NTXREMOVE";
constexpr const char* kDbf = ".DBF";

// Expects f at the start of the file and open for update. Returns 0 once the changed descriptor is
// flushed, or 1 after printing a message; the checks come before the write, so a refusal leaves
// the table unchanged.
int remove_reference(std::FILE* f, const std::string& field) {
  std::uint8_t raw[kDbfHeaderSize];
  if (!read_or_report(f, raw, sizeof raw, "Reading file header", "file header")) return 1;
  DbfHeaderInfo h = dbf_decode_header(raw);
  if (std::fseek(f, kDbfHeaderSize, SEEK_SET) != 0) {
    print_system_error("Seeking to field table");
    return 1;
  }
  FieldFound found = find_field(f, h.fieldCount(), field, true);
  switch (found.status) {
    case FieldSearch::ReadFailed:
    case FieldSearch::ShortRead:
      report_field_read(found);
      return 1;
    case FieldSearch::Missing:
      std::fprintf(stderr, "Field '%s' not in structure\n", field.c_str());
      return 1;
    case FieldSearch::Found:
      break;
  }
  if (!found.desc.indexed()) {
    std::fprintf(stderr, "Field '%s' is not indexed\n", field.c_str());
    return 1;
  }
  // The edit is made in the raw bytes as read, so the other bytes of the descriptor go back as
  // they were.
  dbf_clear_index_ref(found.raw);
  long at = kDbfHeaderSize + static_cast<long>(kDbfDescSize) * found.index;
  // The seek returns to the start of the descriptor, at 32 + 32 * 1 = 64 for the second field. C
  // also requires it between reading and writing one stream.
  if (std::fseek(f, at, SEEK_SET) != 0 || std::fwrite(found.raw, 1, kDbfDescSize, f) != kDbfDescSize ||
      std::fflush(f) != 0) {
    std::fprintf(stderr, "Error re-writing %s header\n", kDbf);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::fprintf(stderr, "%s v5.0\n\n", kProgram);
  if (argc < 3) {
    std::fprintf(stderr, "Usage: %s file%s fieldname\n", kProgram, kDbf);
    return 1;
  }
  std::string table = argv[1];
  // Five characters are the extension and at least one letter of a name.
  if (table.size() < 5 || !ends_with_nocase(table, kDbf)) {
    std::fprintf(stderr, "should be name%s: '%s'\n", kDbf, table.c_str());
    return 1;
  }
  std::FILE* f = std::fopen(on_disk(table).c_str(), "r+b");
  if (!f) {
    print_system_error(table.c_str());
    return 1;
  }
  int rc = remove_reference(f, argv[2]);
  // Closing can fail too, but it is reported just when nothing else was, so a run gives one
  // message for one failure.
  if (std::fclose(f) != 0 && rc == 0) {
    std::fprintf(stderr, "Error re-writing %s header\n", kDbf);
    rc = 1;
  }
  if (rc == 0) std::printf("File updated\n");
  return rc;
}
