// One indexed prompt file open for inspection and editing: the header's
// words and an in-memory copy of the directory. The file only grows:
// inserted audio and new texts are appended, nothing is reclaimed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "velim/ipfformat.h"

namespace promptctl {

enum IpfResult : int {
  IPF_OK = 0,
  IPF_ALREADY_OPEN = 1,
  IPF_NOT_OPEN = 2,
  IPF_READ = 3,
  IPF_CANNOT_OPEN = 4,
  IPF_WRITE = 5,
  IPF_CREATE = 6,
  IPF_NO_MEMORY = 7,
  IPF_NOT_IPF = 8,
  IPF_OUT_OF_RANGE = 9,
  IPF_BAD_PARAMETER = 10,
  IPF_READ_ONLY = 11,
};

// The text a result code is reported with.
const char* IpfResultText(int code);

inline constexpr int kMaxPrompts = 32767;
// The header's reserved words, by their file offsets.
enum ReservedWord : int { kReserved1 = 12, kReserved2 = 20 };
inline constexpr int kMaxTextBytes = 4096;

class IpfFile {
 public:
  IpfFile() = default;
  IpfFile(const IpfFile&) = delete;
  IpfFile& operator=(const IpfFile&) = delete;
  ~IpfFile() { Close(); }

  // Works only while closed, and leaves the file closed.
  int CreateEmpty(const std::string& path, int32_t prompts, int32_t rate);
  int Open(const std::string& path, bool readOnly);
  void Close();

  bool IsOpen() const { return open_; }
  bool ReadOnly() const { return readOnly_; }
  const ipf::Header& Header() const { return header_; }

  // Prompts by 0-based index.
  int GetSlot(int index, ipf::Slot* slot) const;
  int GetText(int index, std::string* text) const;
  int DeletePrompt(int index);
  int SetPromptText(int index, const std::string* text);
  int InsertPrompt(int index, const std::string& source, const std::string* text);
  int ExtractPrompt(int index, const std::string& target) const;
  int SetReserved(ReservedWord word, int32_t value);

 private:
  int CheckWritable(int index) const;
  int CheckIndex(int index) const;
  int WriteSlot(int index);
  int WriteAt(int64_t offset, const void* bytes, int64_t size);

  bool open_ = false;
  bool readOnly_ = true;
  int fd_ = -1;
  std::string path_;
  ipf::Header header_;
  std::vector<ipf::Slot> directory_;
};

}  // namespace promptctl
