// Reading a DBF table the tools' way: whole reads that tell a short read
// from a failed one, the field descriptors in turn, and the records in
// blocks of as many whole records as fit into 24576 bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dbf_layout.h"

namespace tabletools {

struct ReadOutcome {
  long got = 0;
  bool failed = false;   // the read itself failed (errno tells why)
};
// Reads up to 'want' bytes; fewer only at the end of the file or on failure.
ReadOutcome read_fully(std::FILE* f, void* buf, std::size_t want);

// Reads exactly 'size' bytes; else prints "<prefix><failed>" with the system
// error text, or "<prefix>Read %ld of %d bytes, <what>" on a short read, and
// returns false.
bool read_or_report(std::FILE* f, void* buf, std::size_t size, const char* failed, const char* what,
                    const char* prefix = "");

enum class FieldSearch { Found, Missing, ReadFailed, ShortRead };
struct FieldFound {
  FieldSearch status = FieldSearch::Missing;
  DbfDescriptor desc;
  std::uint8_t raw[kDbfDescSize] = {};
  int index = -1;          // from 0
  long start = 0;          // the field's first byte in the record
  ReadOutcome io;          // of the failed or short read
};
// Reads descriptors from the file's position (the first descriptor) until
// one whose name, cut at its first blank, equals 'name'.
FieldFound find_field(std::FILE* f, int fieldCount, const std::string& name, bool ignoreCase);

// The message of a descriptor read that failed or came short.
void report_field_read(const FieldFound& found);

constexpr std::size_t kRecordBlockBytes = 24576;

class RecordBlocks {
 public:
  RecordBlocks(std::FILE* f, int recLen);
  enum Result { kRecord = 1, kEnd = 0, kFailed = -1 };
  // The next record; kEnd when a read returned nothing.
  Result next(const std::uint8_t** rec);

 private:
  std::FILE* f_;
  std::size_t recLen_, perBlock_;
  std::vector<std::uint8_t> buf_;
  std::size_t left_ = 0, at_ = 0;
};

}  // namespace tabletools
