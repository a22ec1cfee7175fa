/*
 * Keeps growing code in a fixed window and moves its older half to a temporary file when an append
 * runs past the end. File offsets equal code offsets, so start_ divides the two parts: below it
 * lies the file, from it on the window. Stores below start_ queue in patches_, which fetch()
 * writes to the file before reading there and copyOut() lays over the pieces it hands on. I/O
 * failures while storing or fetching end the run through Diagnostics::stop().
 */
#include "code_spool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace qelc {

CodeSpool::CodeSpool(Diagnostics& diag, std::size_t window) : diag_(diag), window_(window) {}

CodeSpool::~CodeSpool() { close(); }

void CodeSpool::setWindow(std::size_t window) {
  if (size_ == 0) window_.assign(window, 0);
}

void CodeSpool::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(spillName_.c_str());
  fd_ = -1;
  patches_.clear();
}

void CodeSpool::spillHalf() {
  if (fd_ < 0) {
    // A unique name: compilations into one folder must not share it.
    std::string name = dir_ + "/klccode$XXXXXX";
    // mkstemp() replaces the X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    fd_ = ::mkstemp(buf.data());
    if (fd_ < 0) diag_.stop(format("*** Cannot create %s", name.c_str()));
    spillName_ = buf.data();
  }
  std::size_t half = window_.size() / 2;
  if (::pwrite(fd_, window_.data(), half, start_) != static_cast<ssize_t>(half)) {
    std::string name = spillName_;
    close();
    diag_.stop(format("*** write error #2 in %s", name.c_str()));
  }
  start_ += static_cast<std::uint32_t>(half);
  // The newer half moves to the front, which frees the upper half for appends.
  std::memmove(window_.data(), window_.data() + half, window_.size() - half);
}

void CodeSpool::storeOutside(std::uint32_t at, std::uint8_t b) {
  if (at < start_) {
    if (fd_ < 0) diag_.stop("*** logic error #1 in savcode");
    patches_.push_back({at, b});
    return;
  }
  std::size_t rel = at - start_;
  if (rel >= window_.size()) {
    // Only an append at the very end gets through: with the default window rel is 0x40000, and
    // after the spill 0x20000, exactly half. A larger gap fails this check or the one after the
    // spill.
    if (rel > window_.size() + window_.size() / 256) diag_.stop("*** logic error #2 in savcode");
    spillHalf();
    rel = at - start_;
    if (rel > window_.size() / 2) {
      diag_.stop(format("BuffPos = %ld Pos = %ld\n*** logic error #3 savcode",
                        static_cast<long>(start_), static_cast<long>(at)));
    }
  }
  window_[rel] = b;
  if (at >= size_) size_ = at + 1;
}

std::uint8_t CodeSpool::fetch(std::uint32_t at) const {
  if (at >= start_ && at - start_ < window_.size()) return window_[at - start_];
  // The byte may have a newer value still queued, so the patches reach the file first.
  writePatches();
  std::uint8_t b = 0;
  if (fd_ < 0 || ::pread(fd_, &b, 1, at) != 1)
    diag_.stop(format("*** getcodebyte: Read error in %s\n", spillName_.c_str()));
  return b;
}

std::uint32_t CodeSpool::fetch32(std::uint32_t at) const {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(fetch(at + k)) << (8 * k);
  return v;
}

// In order of place; of two patches of one byte the later stays later.
void CodeSpool::sortPatches() const {
  std::stable_sort(patches_.begin(), patches_.end(), [](const Patch& a, const Patch& b) { return a.at < b.at; });
}

void CodeSpool::writePatches() const {
  if (patches_.empty()) return;
  sortPatches();
  constexpr std::uint32_t kBlock = 4096;
  std::vector<std::uint8_t> block;
  for (std::size_t i = 0; i < patches_.size();) {
    // Patches close together share one read and one write: a patch at 5000 loads the block from
    // 4096, cut off at start_ because the spilled code ends there.
    std::uint32_t from = patches_[i].at / kBlock * kBlock;
    std::size_t n = std::min<std::size_t>(kBlock, start_ - from);
    block.resize(n);
    if (::pread(fd_, block.data(), n, from) != static_cast<ssize_t>(n))
      diag_.stop(format("*** getcodebyte: Read error in %s\n", spillName_.c_str()));
    for (; i < patches_.size() && patches_[i].at < from + n; ++i) block[patches_[i].at - from] = patches_[i].byte;
    if (::pwrite(fd_, block.data(), n, from) != static_cast<ssize_t>(n))
      diag_.stop(format("*** Write error in %s\n", spillName_.c_str()));
  }
  patches_.clear();
}

// Leaves the patches queued and the file unchanged; the sorted order lets one iterator walk along
// with the pieces. False comes back on a read error, reported here, or when the sink refuses a
// piece.
bool CodeSpool::copyOut(const std::function<bool(const std::uint8_t*, std::size_t)>& sink) const {
  sortPatches();
  auto next = patches_.begin();
  std::vector<std::uint8_t> chunk;
  for (std::uint32_t at = 0; at < start_;) {
    std::size_t n = std::min<std::size_t>(kWindow, start_ - at);
    chunk.resize(n);
    if (::pread(fd_, chunk.data(), n, at) != static_cast<ssize_t>(n)) {
      diag_.report(format("*** read error wrcode n=%d", static_cast<int>(n)));
      return false;
    }
    for (; next != patches_.end() && next->at < at + n; ++next) chunk[next->at - at] = next->byte;
    if (!sink(chunk.data(), n)) return false;
    at += static_cast<std::uint32_t>(n);
  }
  std::size_t inWindow = size_ - start_;
  for (std::size_t at = 0; at < inWindow; at += kWindow)
    if (!sink(window_.data() + at, std::min(kWindow, inWindow - at))) return false;
  return true;
}

std::vector<std::uint8_t> CodeSpool::all() const {
  std::vector<std::uint8_t> out;
  out.reserve(size_);
  copyOut([&](const std::uint8_t* p, std::size_t n) {
    out.insert(out.end(), p, p + n);
    return true;
  });
  return out;
}

}  // namespace qelc
