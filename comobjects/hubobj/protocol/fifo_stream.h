// A byte ring of fixed size: a buffer of n holds at most n bytes (one byte
// of its n + 1 always stays free).
#pragma once
#include "hub_log.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace hub {

class FifoStream {
 public:
  explicit FifoStream(HubLog* log = nullptr) : log_(log) {}

  // Once only; false (logged) for a second call or a size of 0.
  bool SetBufferSize(std::size_t n);
  // Copies as many bytes as there is room for; *written tells how many.
  bool Write(const char* bytes, std::size_t length, std::size_t* written);
  // Copies min(held, room, wanted) bytes in order.
  bool Read(char* out, std::size_t room, std::size_t wanted, std::size_t* count, bool* nowEmpty);
  // The bytes held, in order, as one or two parts of the buffer (the
  // second empty unless they wrap round its end); they stay valid and in
  // place until consumed. Returns how many there are.
  std::size_t Peek(std::string_view parts[2]) const;
  // Forgets the first n bytes held (at most all of them).
  void Consume(std::size_t n);
  // Indexes wrap by a comparison, not a division; inline, as the loop asks
  // for these at every message it queues.
  std::size_t DataBytes() const { return write_ >= read_ ? write_ - read_ : write_ + capacity_ - read_; }
  std::size_t FreeBytes() const { return capacity_ ? capacity_ - 1 - DataBytes() : 0; }

 private:
  // The index n bytes (at most the capacity) past index, wrapped.
  std::size_t Advance(std::size_t index, std::size_t n) const {
    index += n;
    return index >= capacity_ ? index - capacity_ : index;
  }

  HubLog* log_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;   // n + 1
  std::size_t write_ = 0;
  std::size_t read_ = 0;
};

}  // namespace hub
