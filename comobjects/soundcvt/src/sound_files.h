// The converter's files: the input's sample data found (raw, or through a
// wave file's chunks) and the output created with its header.
#pragma once
#include <cstdint>

#include "sample_format.h"
#include "sndflcvt.h"

namespace sndcvt {

// An open descriptor, closed when it goes.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();
  void Reset(int fd);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

struct InputData {
  WaveFormat format;  // all zeros for a wave file without "fmt " before "data"
  int64_t start = 0;
  int64_t length = 0;  // the "data" chunk's size as a signed 32-bit count
};

// A result code of SndFlCvt.
int OpenInputFile(const char* path, const SndFlFormat& record, FileHandle& file, InputData& data);
int CreateOutputFile(const char* path, const SndFlFormat& record, int64_t expectedLength,
                     FileHandle& file);
// Exactly 'size' bytes, or the read or write failure code.
int ReadInputBlock(int fd, uint8_t* buffer, int64_t size);
int WriteOutputBytes(int fd, const uint8_t* buffer, int64_t size);

}  // namespace sndcvt
