/*
 * Reads table files through stdio and keeps a failed read apart from one that merely ended early.
 * read_fully draws that line, and both the field search and the record blocks rest on it.
 * RecordBlocks reads on from the stream's position, so the file must stand at the first record
 * before the first call of next, and nothing may move it between blocks.
 */
#include "tabletools/table_file.h"

#include <algorithm>
#include <cerrno>

#include "tabletools/tool_text.h"

namespace tabletools {

ReadOutcome read_fully(std::FILE* f, void* buf, std::size_t want) {
  // Cleared so that an older error is not reported for this read.
  errno = 0;
  ReadOutcome r;
  r.got = static_cast<long>(std::fread(buf, 1, want, f));
  r.failed = static_cast<std::size_t>(r.got) < want && std::ferror(f);
  return r;
}

bool read_or_report(std::FILE* f, void* buf, std::size_t size, const char* failed, const char* what,
                    const char* prefix) {
  ReadOutcome r = read_fully(f, buf, size);
  if (r.got == static_cast<long>(size)) return true;
  if (r.failed)
    print_system_error((std::string(prefix) + failed).c_str());
  else
    std::fprintf(stderr, "%sRead %ld of %d bytes, %s\n", prefix, r.got, static_cast<int>(size), what);
  return false;
}

void report_field_read(const FieldFound& found) {
  if (found.status == FieldSearch::ReadFailed) print_system_error("Reading field descriptor");
  if (found.status == FieldSearch::ShortRead)
    std::fprintf(stderr, "Read %ld of %d bytes, field\n", found.io.got, kDbfDescSize);
}

FieldFound find_field(std::FILE* f, int fieldCount, const std::string& name, bool ignoreCase) {
  FieldFound out;
  std::string want = ignoreCase ? upper_ascii(name) : name;
  // Byte 0 of a record is the deletion mark, so fields start at 1; after a first field 6 wide the
  // second starts at 7.
  long start = 1;
  for (int i = 0; i < fieldCount; ++i) {
    ReadOutcome r = read_fully(f, out.raw, kDbfDescSize);
    if (r.got != kDbfDescSize) {
      out.status = r.failed ? FieldSearch::ReadFailed : FieldSearch::ShortRead;
      out.io = r;
      return out;
    }
    DbfDescriptor d = dbf_decode_descriptor(out.raw);
    std::string have = dbf_name_to_blank(d);
    if ((ignoreCase ? upper_ascii(have) : have) == want) {
      out.status = FieldSearch::Found;
      out.desc = d;
      out.index = i;
      out.start = start;
      return out;
    }
    start += d.width;
  }
  return out;
}

// Records of 100 bytes go 245 to a block, a buffer of 24500 bytes. A length below 1 counts as 1,
// which avoids a division by zero, and a record longer than the block size gets a buffer of its
// own length.
RecordBlocks::RecordBlocks(std::FILE* f, int recLen)
    : f_(f), recLen_(static_cast<std::size_t>(std::max(recLen, 1))),
      perBlock_(std::max<std::size_t>(1, kRecordBlockBytes / recLen_)), buf_(perBlock_ * recLen_) {}

// The record handed out points into the shared buffer, which a later call may refill, so use or
// copy it before calling again.
RecordBlocks::Result RecordBlocks::next(const std::uint8_t** rec) {
  if (left_ == 0) {
    ReadOutcome r = read_fully(f_, buf_.data(), buf_.size());
    if (r.failed) return kFailed;
    // Bytes short of a whole record are left out: 250 bytes at length 100 give two records.
    left_ = static_cast<std::size_t>(r.got) / recLen_;
    at_ = 0;
    if (left_ == 0) return kEnd;
  }
  *rec = buf_.data() + at_ * recLen_;
  ++at_;
  --left_;
  return kRecord;
}

}  // namespace tabletools
