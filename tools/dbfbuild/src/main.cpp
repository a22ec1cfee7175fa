// dbfbuild: writes an empty table (header, field descriptors, terminator)
// from a definition file.
#include <cstdio>
#include <ctime>
#include <string>

#include "field_definitions.h"
#include "tabletools/tool_text.h"
#include "platform/process.h"

namespace {

constexpr const char* kProgram = "DBFBUILD";
constexpr const char* kExt = ".DBF";
// Tested on the names as typed, before the default extension goes on, so the opened path can be
// longer than this.
constexpr std::size_t kMaxPath = 63;

int usage() {
  std::fprintf(stderr, "Usage: %s [path]name[%s] deffile\n", kProgram, kExt);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, "Deffile contains one line for each field: name,type,width[,decs]\n");
  std::fprintf(stderr, "Type is one of: CLND, decs is only required if type is N (Numeric)\n");
  std::fprintf(stderr, "\n");
  return 1;
}

// Returns 1 so a caller can report and fail in one return statement. The format goes straight to
// printf with one string argument, so it must be a literal with at most one %s. The text goes to
// stdout, unlike the usage text.
int error(const char* format, const char* arg = "") {
  std::printf("Error - ");
  std::printf(format, arg);
  std::printf("\n");
  return 1;
}

DbfHeaderInfo new_header(const dbfbuild::Definitions& d) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DbfHeaderInfo h;
  h.version = 3;
  // tm_year counts from 1900, so 2026 arrives as 126 and is stored as 26.
  h.year = static_cast<std::uint8_t>(local.tm_year % 100);
  h.month = static_cast<std::uint8_t>(local.tm_mon + 1);
  h.day = static_cast<std::uint8_t>(local.tm_mday);
  // Descriptors, fixed header and the one terminator byte that write_table puts last: three fields
  // give 32 * 3 + 32 + 1 = 129.
  h.headerLen = static_cast<std::uint16_t>(kDbfDescSize * d.fields.size() + kDbfHeaderSize + 1);
  // One more than the sum of the field widths, for the status byte that starts a record; widths
  // 20, 10 and 1 give 32.
  h.recLen = static_cast<std::uint16_t>(d.recordLength + 1);
  return h;
}

// Writes in file order with no seeking. The header can go first because its lengths are computed
// from the definitions, not from what was written.
int write_table(std::FILE* out, const dbfbuild::Definitions& d) {
  std::uint8_t h[kDbfHeaderSize];
  dbf_encode_header(new_header(d), h);
  if (std::fwrite(h, 1, sizeof h, out) != sizeof h) return error("Bad header write");
  for (const DbfDescriptor& f : d.fields) {
    std::uint8_t raw[kDbfDescSize];
    dbf_encode_descriptor(f, raw);
    if (std::fwrite(raw, 1, sizeof raw, out) != sizeof raw) return error("Bad field write");
  }
  if (std::fputc(kDbfDescEnd, out) == EOF) return error("Bad field write");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::fprintf(stderr, "\n%s v5.0\n\n", kProgram);
  if (argc != 3) return usage();
  std::string table = argv[1], defs = argv[2];
  for (const std::string& name : {table, defs})
    if (name.empty() || name.size() > kMaxPath) return error("Path name to long %s", name.c_str());
  table = tabletools::with_default_ext(table, kExt);
  std::FILE* out = std::fopen(table.c_str(), "wb");
  if (!out) return error("Can't open %s for write access", table.c_str());
  std::FILE* in = std::fopen(defs.c_str(), "r");
  if (!in) {
    std::fclose(out);
    return error("Can't open %s for read access", defs.c_str());
  }
  std::printf("Type Width   Name\n");
  dbfbuild::Definitions d;
  bool ok = dbfbuild::read_definitions(in, d);
  int rc = ok ? (std::printf("\n"), write_table(out, d)) : 1;
  // Buffered bytes may reach the disk only at the close, so a failed close fails the run; an
  // earlier error keeps its own message and status.
  if (std::fclose(out) != 0 && rc == 0) rc = error("Bad file close %s", table.c_str());
  if (std::fclose(in) != 0 && rc == 0) rc = error("Bad file close %s", defs.c_str());
  if (rc != 0) return rc;
  std::printf("Record length = %d\n", d.recordLength);
  std::printf("Created OK\n");
  return 0;
}
