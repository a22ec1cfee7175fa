// A byte ring buffer between one writer and one reader on different threads.
// One byte of the array always stays free, so a buffer of capacity n holds at
// most n bytes. Each call holds the lock for one copy only.
#pragma once
#include <memory>
#include <mutex>

class CFifoStream {
 public:
  CFifoStream() = default;
  CFifoStream(const CFifoStream&) = delete;
  CFifoStream& operator=(const CFifoStream&) = delete;
  virtual ~CFifoStream() = default;

  // Takes up to 'max' bytes; 'empty' tells whether nothing is left.
  virtual bool Read(char* dest, int max, int* count, bool* empty);
  // Takes what fits of 'length' bytes; the rest is the caller's to handle.
  virtual bool Write(const char* src, int length, int* count);

  // Once only: asking again for the same capacity succeeds, another fails.
  bool SetBufferSize(int capacity);
  bool Reset();
  bool GetDataSize(int* held);

 private:
  int Held() const { return (m_write - m_read + m_size) % m_size; }

  std::unique_ptr<char[]> m_data;
  int m_size = 0;  // capacity + 1
  int m_write = 0;
  int m_read = 0;
  std::mutex m_lock;
};
