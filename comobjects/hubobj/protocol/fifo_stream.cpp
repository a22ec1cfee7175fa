/*
 * A byte ring of fixed size: Write copies in at write_, and Read, or Peek followed by Consume,
 * takes out at read_. Each copy is split in two where it meets the buffer's end. SetBufferSize
 * must succeed once before Write or Read will work.
 */
#include "fifo_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace hub {

bool FifoStream::SetBufferSize(std::size_t n) {
  if (buffer_) {
    HUB_ERROR(log_, LOG_Enabled, "FifoStream::SetBufferSize Size already set. Cannot resize");
    return false;
  }
  if (n == 0) {
    HUB_ERROR(log_, LOG_Enabled, "FifoStream::SetBufferSize Requested buffer size of %d.", 0);
    return false;
  }
  // The spare byte keeps read_ and write_ apart when n bytes are held, so equal positions can mean
  // empty.
  buffer_.reset(new (std::nothrow) char[n + 1]);
  if (!buffer_) {
    HUB_ERROR(log_, LOG_Enabled, "Not enough memory to allocate buffer of %d bytes", static_cast<int>(n + 1));
    return false;
  }
  capacity_ = n + 1;
  return true;
}

bool FifoStream::Write(const char* bytes, std::size_t length, std::size_t* written) {
  *written = 0;
  if (!buffer_) {
    HUB_ERROR(log_, LOG_Enabled, "FifoStream::Write: Buffer size not set entering");
    return false;
  }
  // A full ring shortens the write and still returns true, so callers must check *written.
  std::size_t n = std::min(length, FreeBytes());
  // With capacity_ 9, write_ 7 and n 5, two bytes go at the end, three at the start, and write_
  // becomes 3.
  std::size_t first = std::min(n, capacity_ - write_);
  std::memcpy(buffer_.get() + write_, bytes, first);
  std::memcpy(buffer_.get(), bytes + first, n - first);
  write_ = Advance(write_, n);
  *written = n;
  return true;
}

bool FifoStream::Read(char* out, std::size_t room, std::size_t wanted, std::size_t* count, bool* nowEmpty) {
  *count = 0;
  if (!buffer_) {
    HUB_ERROR(log_, LOG_Enabled, "FifoStream::Read: Buffer size not set entering");
    return false;
  }
  std::size_t n = std::min({DataBytes(), room, wanted});
  std::size_t first = std::min(n, capacity_ - read_);
  std::memcpy(out, buffer_.get() + read_, first);
  std::memcpy(out + first, buffer_.get(), n - first);
  read_ = Advance(read_, n);
  *count = n;
  if (nowEmpty) *nowEmpty = DataBytes() == 0;
  return true;
}

// The views point into the ring, so they hold only until the bytes are consumed and overwritten.
std::size_t FifoStream::Peek(std::string_view parts[2]) const {
  const std::size_t held = DataBytes();
  const std::size_t first = std::min(held, capacity_ - read_);
  parts[0] = {buffer_.get() + read_, first};
  parts[1] = {buffer_.get(), held - first};
  return held;
}

void FifoStream::Consume(std::size_t n) {
  if (capacity_) read_ = Advance(read_, std::min(n, DataBytes()));
}

}  // namespace hub
