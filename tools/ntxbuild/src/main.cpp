// ntxbuild: an index over one field of a table, one key per record, and the
// index reference in the field's descriptor.
#include <cstdio>
#include <cstring>
#include <string>

#include "new_index.h"
#include "tabletools/ntx_routines.h"
#include "tabletools/table_file.h"
#include "tabletools/tool_text.h"
#include "platform/process.h"

namespace {

using namespace tabletools;

constexpr const char* kProgram = "NTXBUILD";
constexpr const char* kDbf = ".DBF";
constexpr const char* kNtx = ".NTX";
constexpr int kCachePages = 63, kProgressEvery = 100, kMaxWidth = 128;

int usage() {
  std::fprintf(stderr, "Use:\n\n");
  std::fprintf(stderr, "\t%s database%s fieldname indexname%s [-h or -w]\n\n", kProgram, kDbf, kNtx);
  std::fprintf(stderr, "Options are:\n");
  std::fprintf(stderr, "\t-h     Create index ref in %s header only, don't create index file\n", kDbf);
  std::fprintf(stderr, "\t-w     Create index file but don't write index ref to %s header\n\n", kDbf);
  std::fprintf(stderr, "Recommended for all new development is -w option, and use db_ixopen().\n");
  return 1;
}

// At most one of the two flags is set, as both come from the same argument. With neither, the
// index is built and then entered in the table.
struct Job {
  std::string table, field, index;
  bool refOnly = false, fileOnly = false;
};

// The format may use up to three %s; arguments it does not use are ignored. The result is the exit
// status, so callers can report and return in one statement.
int fail(const char* format, const char* a = "", const char* b = "", const char* c = "") {
  std::fprintf(stderr, format, a, b, c);
  return 1;
}

bool named(const std::string& name, const char* ext) {
  // Both extensions have four characters, so more than four means a name stands before it: "a.DBF"
  // passes and ".DBF" does not.
  return name.size() > 4 && ends_with_nocase(name, ext);
}

// The index's base name as the reference keeps it: in capitals, as the
// table's field names are (the file keeps the spelling it was given).
std::string base_name(const std::string& index) { return upper_ascii(index.substr(0, index.size() - 4)); }

// Carries one job through its steps and owns the open table. run calls them in order, since each
// relies on the one before: the header gives the field count, the field gives the key's place and
// width, and the reference is written last.
class Build {
 public:
  // Only a reference is kept, so the Job must outlive this object.
  explicit Build(const Job& j) : job_(j) {}
  // Closes the table on the paths that end before write_reference, which closes it itself and
  // clears the pointer.
  ~Build() {
    if (table_) std::fclose(table_);
  }
  int run();

 private:
  int open_table();
  int check_field();
  int fill_index();
  int insert_all(NtxIndex& ix);
  int write_reference();
  // The format takes one %d. The unusable index is removed so that a later run does not stop at
  // "Already exists".
  int drop_index(const char* format, int arg) {
    std::fprintf(stderr, format, arg);
    std::remove(job_.index.c_str());
    return 1;
  }

  const Job& job_;
  std::FILE* table_ = nullptr;
  DbfHeaderInfo header_;
  FieldFound field_;
};

// The table's descriptor is changed only after the index is complete, so a failure while building
// leaves the table as it was.
int Build::run() {
  if (int rc = open_table()) return rc;
  if (int rc = check_field()) return rc;
  if (!job_.refOnly) {
    if (int rc = fill_index()) return rc;
    // With -w the work ends here and the table is never written.
    if (job_.fileOnly) {
      std::printf("Completed OK\n");
      return 0;
    }
  }
  if (int rc = write_reference()) return rc;
  std::printf("Completed OK\n");
  return 0;
}

int Build::open_table() {
  // Opened for update without being emptied. This mode is used for -w as well, so the table must
  // be writable even then.
  table_ = std::fopen(on_disk(job_.table).c_str(), "r+b");
  if (!table_) {
    print_system_error(job_.table.c_str());
    return 1;
  }
  std::uint8_t raw[kDbfHeaderSize];
  if (!read_or_report(table_, raw, sizeof raw, "Reading file header", "file header")) return 1;
  header_ = dbf_decode_header(raw);
  if (std::fseek(table_, kDbfHeaderSize, SEEK_SET) != 0) {
    print_system_error("Seeking to field table");
    return 1;
  }
  return 0;
}

int Build::check_field() {
  int count = header_.fieldCount();
  const char* name = job_.field.c_str();
  if (count <= 0) return fail("Field '%s' not in structure\n", name);
  field_ = find_field(table_, count, job_.field, false);
  if (field_.status == FieldSearch::ReadFailed || field_.status == FieldSearch::ShortRead) {
    report_field_read(field_);
    return 1;
  }
  if (field_.status == FieldSearch::Missing) return fail("Field '%s' not in structure\n", name);
  const DbfDescriptor& d = field_.desc;
  // strchr also matches the string's ending zero, so a type of 0 would pass without the second
  // test.
  if (!std::strchr("CDLN", d.type) || d.type == 0)
    return fail("Field %s is not valid (Character, Logical, Numerical, Date)\n", name);
  if (d.width > kMaxWidth) return fail("Field width too great (max 128)\n");
  // Ensures that the key copied in insert_all lies within the record. With 20-byte records, a
  // field at 15 may be 5 wide but not 6.
  if (d.width == 0 || field_.start + d.width > static_cast<std::int16_t>(header_.recLen))
    return fail("Field '%s' lies outside the record\n", name);
  if (d.indexed()) return fail("Field '%s' already indexed to file %s%s\n", name, d.ref, kNtx);
  // A set mark or reserved bytes on a field that is not indexed only bring a warning; the build
  // goes on.
  if (d.refMark != 0)
    std::printf("***WARNING: Reserved field not zero ***\n");
  else if (d.reservedSet)
    std::printf("***WARNING Reserved field not zero ***\n");
  return 0;
}

int Build::fill_index() {
  ntxbuild::IndexShape shape = ntxbuild::shape_for(field_.desc.width);
  if (!ntxbuild::create_index_file(job_.index, job_.field, shape)) return 1;
  NtxIndex ix;
  // The cache is set up before the index is opened and its pages are read.
  NtxAllocCache(ix, kCachePages);
  int rc = NtxOpen(job_.index, ix, kNtxReadWrite | kNtxExclusive);
  if (rc != 0) return drop_index("ERROR: Code %d ix_open()\n", rc);
  rc = insert_all(ix);
  // Closed whether or not the inserts worked, and before any removal. The result is kept apart so
  // that an insert error, already reported, is not covered by a second message.
  const int closed = NtxClose(ix);
  if (rc != 0) std::remove(job_.index.c_str());
  // An index whose pages did not all reach the disk is not built.
  if (rc == 0 && closed != 0) return drop_index("ERROR: Code %d writing index\n", closed);
  return rc;
}

int Build::insert_all(NtxIndex& ix) {
  if (std::fseek(table_, static_cast<std::int16_t>(header_.headerLen), SEEK_SET) != 0) {
    print_system_error("Seeking to records");
    return 1;
  }
  RecordBlocks blocks(table_, static_cast<std::int16_t>(header_.recLen));
  // One cursor serves all records; the key and record number are set anew before each insert.
  NtxCursor c = NtxCursorOn(ix);
  std::size_t width = field_.desc.width;
  // Record numbers start at 1, and the header's count decides how many are read.
  for (std::uint32_t n = 1; n <= header_.recCount; ++n) {
    const std::uint8_t* rec = nullptr;
    RecordBlocks::Result got = blocks.next(&rec);
    if (got == RecordBlocks::kFailed) return fail("ERROR reading %s file\n", kDbf);
    // The file ran out before the header's count was reached, so the index would miss records and
    // the build stops.
    if (got == RecordBlocks::kEnd) return fail("ERROR: Number of records wrong in %s header\n", kDbf);
    // The field's bytes become the key as they stand in the record, with no conversion.
    std::memcpy(c.searchKey, rec + field_.start, width);
    c.searchRec = static_cast<std::int32_t>(n);
    int r = NtxInsert(c);
    // Success is 1 here, unlike the routines above, where it is 0.
    if (r != 1) {
      std::fprintf(stderr, "ERROR: Code %d inserting key into index\n", r);
      return 1;
    }
    // The carriage return keeps the progress count on one line, updated at each hundredth record.
    if (n % kProgressEvery == 0) std::printf("%ld\r", static_cast<long>(n));
  }
  return 0;
}

// Sets the reference in the raw descriptor read earlier and writes the whole descriptor back in
// place, so its other bytes are kept.
int Build::write_reference() {
  dbf_set_index_ref(field_.raw, base_name(job_.index));
  // Descriptors follow the file header and are numbered from 0, so index 2 lies two descriptor
  // sizes past the header.
  long at = kDbfHeaderSize + static_cast<long>(kDbfDescSize) * field_.index;
  bool ok = std::fseek(table_, at, SEEK_SET) == 0 && std::fwrite(field_.raw, 1, kDbfDescSize, table_) == kDbfDescSize;
  // The close stands first in the expression so that it runs even after a failed write. Buffered
  // data may only reach the file now, so its result counts too.
  ok = std::fclose(table_) == 0 && ok;
  // Keeps the destructor from closing the same file twice.
  table_ = nullptr;
  if (ok) return 0;
  std::fprintf(stderr, "ERROR: Updating field entry in %s header\n", kDbf);
  // With -h this run made no index, so a file of that name is not its to delete.
  if (!job_.refOnly) std::remove(job_.index.c_str());
  return 1;
}

// 0 with the job, else the exit status after the message.
int parse(int argc, char** argv, Job& j) {
  if (argc < 4) return usage();
  if (argc > 4) {
    std::string opt = argv[4];
    if (opt != "-h" && opt != "-w") {
      std::fprintf(stderr, "Bad argument: %s\n", argv[4]);
      return usage();
    }
    j.refOnly = opt == "-h";
    j.fileOnly = opt == "-w";
  }
  j.table = argv[1];
  // Put in capitals because the table's field names are, so "name" finds NAME.
  j.field = upper_ascii(argv[2]);
  j.index = argv[3];
  if (!named(j.table, kDbf)) return fail("should be name%s: '%s'\n", kDbf, j.table.c_str());
  // The table keeps only a base name for the index, so a folder in the name could not be recorded.
  if (j.index.find_first_of("/:\\") != std::string::npos) return fail("Drive/path illegal in %s name\n", kNtx);
  if (!named(j.index, kNtx)) return fail("should be name%s: '%s'\n", kNtx, j.index.c_str());
  // An existing index is never overwritten. With -h none is created, so the check does not apply.
  if (!j.refOnly) {
    if (std::FILE* f = std::fopen(j.index.c_str(), "rb")) {
      std::fclose(f);
      return fail("Already exists: '%s'\n", j.index.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::fprintf(stderr, "%s v5.0\n\n", kProgram);
  Job job;
  if (int rc = parse(argc, argv, job)) return rc;
  // The temporary is destroyed at the end of this statement, after run has returned, so the table
  // is closed before job goes away.
  return Build(job).run();
}
