/*
 * Moves bytes through a ring whose two positions advance modulo the array size, each call under
 * the same lock. Equal positions mean empty, so Write stops one byte short of the read position.
 * SetBufferSize must succeed first; until then Read and Write fail and GetDataSize gives zero.
 */
#include "fifostream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "report.h"

bool CFifoStream::SetBufferSize(int capacity) {
  std::lock_guard guard(m_lock);
  if (m_size) {
    if (capacity + 1 == m_size) return true;
    return SHIM_ERROR("  CFifoStream::SetBufferSize, Size already set. Cannot (yet) resize a buffer."), false;
  }
  if (capacity <= 0) return SHIM_ERROR("  CFifoStream::SetBufferSize, Requested buffer size of %d.", capacity), false;
  // A failed allocation leaves m_size at zero, so a later call may try again.
  m_data.reset(new (std::nothrow) char[capacity + 1]);
  if (!m_data) return SHIM_ERROR("Not enough memory to allocate buffer of %d bytes", capacity + 1), false;
  m_size = capacity + 1;
  m_read = m_write = 0;
  return true;
}

bool CFifoStream::Reset() {
  std::lock_guard guard(m_lock);
  m_read = m_write = 0;
  return true;
}

bool CFifoStream::GetDataSize(int* held) {
  std::lock_guard guard(m_lock);
  *held = m_size ? Held() : 0;
  return true;
}

bool CFifoStream::Read(char* dest, int max, int* count, bool* empty) {
  std::lock_guard guard(m_lock);
  *count = 0;
  *empty = true;
  if (!m_size) return SHIM_ERROR("Buffer size not set in CFifoStream::Read."), false;
  const int take = std::min(std::max(max, 0), Held());
  // The copy splits at the array's end: with m_size 10, m_read 8 and 5 bytes to take, 2 come from
  // index 8, 3 from the start, and m_read becomes 3.
  const int first = std::min(take, m_size - m_read);
  std::memcpy(dest, m_data.get() + m_read, first);
  std::memcpy(dest + first, m_data.get(), take - first);
  m_read = (m_read + take) % m_size;
  *count = take;
  *empty = m_read == m_write;
  return true;
}

bool CFifoStream::Write(const char* src, int length, int* count) {
  std::lock_guard guard(m_lock);
  *count = 0;
  if (!m_size) return SHIM_ERROR("  Buffer size not set in CFifoStream::Write."), false;
  // With m_size 10 and 6 bytes held, at most 3 more fit. A negative length counts as zero.
  const int take = std::min(std::max(length, 0), m_size - Held() - 1);
  const int first = std::min(take, m_size - m_write);
  std::memcpy(m_data.get() + m_write, src, first);
  std::memcpy(m_data.get(), src + first, take - first);
  m_write = (m_write + take) % m_size;
  *count = take;
  return true;
}
