// The command line, the table and its field, the index's header and opening.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "report.h"
#include "tabletools/table_file.h"
#include "tabletools/tool_text.h"
#include "verifier.h"

namespace ntxverify {

// Ends the program with status 1. It prints to standard output alone, so it can be used before the
// report file exists and does not create it.
void fatal(const char* format, ...) {
  std::va_list ap;
  va_start(ap, format);
  std::vprintf(format, ap);
  va_end(ap);
  std::exit(1);
}

namespace {

using namespace tabletools;

constexpr int kMaxWidth = 128, kSignature = 6;

void print_usage() {
  std::printf("\n");
  std::printf("NTXVERIFY file[.DBF] field [index[.NTX]] -c -f -k\n");
  std::printf("\n");
  std::printf("       file    is the database file name, .DBF is the default extension\n");
  std::printf("       field   is the field which is indexed\n");
  std::printf("       index   is the index file name, .NTX is the default extension\n");
  std::printf("\n");
  std::printf("       -c      Check assuming Clipper compatibility (same as -f and -k)\n");
  std::printf("       -f      Assume Clipper-compatible free list (default is old QEL)\n");
  std::printf("       -k      Assume Clipper-compatible (ie. no) sorting of identical keys\n");
  std::printf("\n");
  std::printf("Default options check .NTX file compatible with QEL versions before 4.1.\n\n");
  std::printf("If there is a QEL-compatible index reference in the .DBF header, the index\n");
  std::printf("file name need not be given, it will be taken from the reference.\n\n");
  std::printf("A detailed report of any errors found is created in the file NTXVERIFY.ERR\n\n");
  std::printf("command line, progress indicators will still be written to the screen.\n\n");
  std::printf("If errors are found, batch file ERRORLEVEL is set to 1, otherwise 0.\n");
}

[[noreturn]] void usage_exit(int status) {
  print_usage();
  std::exit(status);
}

// Compared as whole words, so -h is taken as help before option() could reject it as an unknown
// letter.
bool is_help(const std::string& a) {
  return a == "-h" || a == "-H" || a == "-?" || a == "/?" || a == "/help" || a == "/HELP";
}

void option(const std::string& a, Options& o) {
  // Letters cannot be joined: -cf is refused and has to be given as -c -f. A lone dash is refused
  // here as well, so a[1] below exists.
  if (a.size() != 2) {
    std::printf("Command line error: '-' must be followed by exactly one option letter\n");
    usage_exit(1);
  }
  switch (a[1]) {
    // Sets both flags, the same as giving -f and -k.
    case 'c': case 'C': o.clipperFree = o.keysUnsorted = true; return;
    case 'f': case 'F': o.clipperFree = true; return;
    case 'k': case 'K': o.keysUnsorted = true; return;
    default:
      std::printf("Command line error: unknown option letter -%c\n", a[1]);
      usage_exit(1);
  }
}

// The count of names seen so far decides the meaning: table, field, then index. Options may stand
// between them, as they do not advance the count, and a fourth name is an error.
void name(const std::string& a, int& names, Verifier& v) {
  switch (names++) {
    case 0:
      v.opt.table = with_default_ext(a, ".DBF");
      // Opened as soon as it is named, so a table that cannot be opened ends the run before later
      // arguments are looked at.
      v.table = std::fopen(on_disk(v.opt.table).c_str(), "rb");
      if (!v.table) fatal("Cannot open %s, error %d\n", v.opt.table.c_str(), errno);
      std::printf("Database %s\n", v.opt.table.c_str());
      return;
    case 1:
      v.opt.field = upper_ascii(a);
      std::printf("Field    %s\n", v.opt.field.c_str());
      return;
    case 2:
      v.opt.index = with_default_ext(a, ".NTX");
      std::printf("Index    %s\n", v.opt.index.c_str());
      return;
    default:
      std::printf("Command line error\n");
      usage_exit(1);
  }
}

// Finds the key field and stores where its bytes lie in a record, for the lookups of pass 3.
// Without an index name on the command line it takes the one from the field's reference, so the
// field must be known first.
void read_table(Verifier& v) {
  std::uint8_t raw[kDbfHeaderSize];
  ReadOutcome r = read_fully(v.table, raw, sizeof raw);
  if (r.failed) fatal("DOS error %d Reading %s file header\n", errno, ".DBF");
  if (r.got != kDbfHeaderSize) fatal("Read %ld of %d bytes, file header\n", r.got, kDbfHeaderSize);
  v.header = dbf_decode_header(raw);
  if (std::fseek(v.table, kDbfHeaderSize, SEEK_SET) != 0) fatal("DOS error seeking to field table\n");
  FieldFound f = find_field(v.table, v.header.fieldCount(), v.opt.field, false);
  if (f.status == FieldSearch::ReadFailed) fatal("DOS error %d reading field descriptor\n", errno);
  if (f.status == FieldSearch::ShortRead) fatal("Read %ld of %d bytes, field\n", f.io.got, kDbfDescSize);
  const char* field = v.opt.field.c_str();
  if (f.status == FieldSearch::Missing) fatal("Field '%s' not in structure\n", field);
  // The zero test is needed because strchr also finds the terminating zero of its string, and a
  // type of 0 would pass as valid.
  if (!f.desc.type || !std::strchr("CDLN", f.desc.type))
    fatal("Field %s is not valid (Character, Logical, Numerical, Date)\n", field);
  if (f.desc.width > kMaxWidth) fatal("Field width too great (max 128)\n");
  // Pass 3 copies keyWidth bytes at keyStart out of each record, so the field must end inside it.
  // In a record of 20 bytes a field starting at 12 may be 8 wide, but not 9.
  if (f.desc.width == 0 || f.start + f.desc.width > static_cast<std::int16_t>(v.header.recLen))
    fatal("Field '%s' lies outside the record\n", field);
  v.keyStart = f.start;
  v.keyWidth = f.desc.width;
  if (v.opt.index.empty()) {
    if (!f.desc.indexed()) fatal("No index reference for field '%s'\n", field);
    // The path is built from the table's name on disk as well as the reference.
    v.opt.index = dbf_index_path(on_disk(v.opt.table), f.desc.ref);
    std::printf("Index    %s\n", v.opt.index.c_str());
  }
}

}  // namespace

// Handles the arguments from left to right, with their effects taking place at once, so an error
// in an early one is reported even if help is asked for later. Called without arguments it prints
// the usage and exits with status 0.
void set_up(int argc, char** argv, Verifier& v) {
  if (argc < 2) usage_exit(0);
  int names = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Kept as typed, for the command line at the top of the report.
    v.opt.args.push_back(a);
    if (is_help(a)) usage_exit(0);
    // For an empty argument a[0] is the terminating zero, so it is handled as a name.
    if (a[0] == '-')
      option(a, v.opt);
    else
      name(a, names, v);
  }
  if (names < 2) {
    std::printf("Command line error: %s file name and field name must both be specified\n", ".DBF");
    usage_exit(1);
  }
  // Waits until the arguments are all read, because the index name may still follow the field and
  // decides whether the reference is needed.
  read_table(v);
}

// Checks the header through a plain handle before the index routines open the same file. The plain
// handle stays open for the passes that read raw pages. Relies on set_up() for the index name and
// the key width.
void open_index(Verifier& v) {
  std::printf("\n");
  // The first report() call, which creates the report file; failures before this point leave none.
  report("NTXVERIFY");
  for (const std::string& a : v.opt.args) report(" %s", a.c_str());
  report("\n\n");
  v.opt.index = on_disk(v.opt.index);
  v.plain = std::fopen(v.opt.index.c_str(), "rb");
  if (!v.plain) {
    report("Cannot open .NTX file %s\n", v.opt.index.c_str());
    std::exit(1);
  }
  if (read_fully(v.plain, v.ntxHeader, kNtxHeader).got != kNtxHeader) {
    report("DOS error reading .NTX header\n");
    std::exit(1);
  }
  if (hdr_u16(v.ntxHeader, kHdrSig) != kSignature) {
    report("Not .NTX file\n");
    std::exit(1);
  }
  if (v.ntxHeader[kHdrUnique] != 0) {
    report("FATAL ERROR: File has Unique ON, not supported\n");
    std::exit(1);
  }
  // The size is assigned inside the condition, and ftell gives -1 on failure.
  if (std::fseek(v.plain, 0, SEEK_END) != 0 || (v.fileSize = std::ftell(v.plain)) < 0) {
    report("Seek error\n");
    std::exit(1);
  }
  // The header page is not counted, and the division drops an incomplete page at the end: 2048
  // bytes give 1 page, and so do 2500.
  v.pageCount = v.fileSize / kNtxPage - 1;
  v.keySize = hdr_u16(v.ntxHeader, kHdrKeySize);
  v.maxItems = hdr_u16(v.ntxHeader, kHdrMaxItems);
  v.half = hdr_u16(v.ntxHeader, kHdrHalf);
  // The cache comes before the open, and gets the same compatibility bits that pass 3 sets again.
  tabletools::NtxAllocCache(v.ix, 32, v.clipper_bits());
  int rc = tabletools::NtxOpen(v.opt.index, v.ix, tabletools::kNtxRead | tabletools::kNtxDenyNone);
  if (rc != 0) {
    report("ERROR: Code %d ix_open()\n", rc);
    std::exit(1);
  }
  // The lookups fill the search key with the field's width in bytes, so a different key size would
  // compare the wrong bytes or leave some unset.
  if (v.keySize != v.keyWidth) {
    report("FATAL ERROR: Key size %d of the index differs from the field's width %d\n", v.keySize, v.keyWidth);
    std::exit(1);
  }
}

}  // namespace ntxverify
