// The code of one compilation: the newest code in a memory window, the older
// part in a spill file of the output directory once the code outgrows the
// window. Patches of code already in the file are kept in memory and laid
// over it when the code is copied out; a read of the file writes those kept
// so far first, a block at a time. So a patch costs no write of its own.
#pragma once
#include "diagnostics.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qelc {

class CodeSpool {
 public:
  static constexpr std::size_t kWindow = 0x40000;

  explicit CodeSpool(Diagnostics& diag, std::size_t window = kWindow);
  ~CodeSpool();
  CodeSpool(const CodeSpool&) = delete;
  CodeSpool& operator=(const CodeSpool&) = delete;

  // Where the spill file goes; only before the first spill. The window size
  // may change only while the spool is empty.
  void setDirectory(std::string dir) { dir_ = std::move(dir); }
  void setWindow(std::size_t window);

  std::uint32_t size() const { return size_; }
  void append(std::uint8_t b) { store(size_, b); }
  // Inside the window (nearly every store) the byte goes straight in.
  void store(std::uint32_t at, std::uint8_t b) {
    if (at >= start_ && at - start_ < window_.size()) {
      window_[at - start_] = b;
      if (at >= size_) size_ = at + 1;
    } else {
      storeOutside(at, b);
    }
  }
  std::uint8_t fetch(std::uint32_t at) const;
  std::uint32_t fetch32(std::uint32_t at) const;
  // The whole code, in order, in pieces of at most kWindow bytes.
  bool copyOut(const std::function<bool(const std::uint8_t*, std::size_t)>& sink) const;
  std::vector<std::uint8_t> all() const;

  bool spilled() const { return fd_ >= 0; }
  // Closes and deletes the spill file.
  void close();

 private:
  void storeOutside(std::uint32_t at, std::uint8_t b);
  void spillHalf();
  void sortPatches() const;
  void writePatches() const;

  Diagnostics& diag_;
  std::vector<std::uint8_t> window_;
  std::uint32_t start_ = 0;  // code offset of the window's first byte
  std::uint32_t size_ = 0;
  std::string dir_ = ".";
  std::string spillName_;
  int fd_ = -1;
  struct Patch {
    std::uint32_t at;
    std::uint8_t byte;
  };
  mutable std::vector<Patch> patches_;  // stores below start_ not in the file yet
};

}  // namespace qelc
