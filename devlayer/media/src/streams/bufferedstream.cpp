// CBufferedStream: the ring, its statistics and the reads that pad with
// silence.
#include "velim/bufferedstream.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "platform/process.h"
#include "velim/errors.h"
#include "velim/silencestream.h"
#include "velim/streammgr.h"

// Keeps written bytes in a ring until they are read, and lets reads run on into silence when
// filling is on. A new stream has no ring: SetBufferSize must succeed once before Write or Read,
// which both refuse to run without it. Write moves the write index and CopyOut the read index,
// under m_Lock, and an optional monitor is called after a transfer and decides its result. CopyOut
// also keeps the tail of what it delivered, from which the silence is fed.
bool CStreamMgr::OpenBufferedStream(CStream** out, CDataFormat& format, bool silenceFill) {
  *out = new (std::nothrow) CBufferedStream(silenceFill);
  if (*out == nullptr) {
    ErrStore("streammgr", __LINE__);
    return Err_(15, "Not enough memory to allocate buffered stream"), false;
  }
  if ((*out)->SetFormat(format)) return true;
  (*out)->Release();
  *out = nullptr;
  ErrStore("streammgr", __LINE__);
  return Err_(16, "Unable to set the buffered stream data format"), false;
}

CBufferedStream::CBufferedStream(bool silenceFill) : m_bSilenceFill(silenceFill) {}

CBufferedStream::~CBufferedStream() {
  ReleaseSilence();
  delete[] m_pRing;
}

// The remainder takes the sign of the dividend, so the ring size is added before the second %.
// With a ring of 9, write index 2 and read index 7, -5 + 9 gives 4 bytes held. The ring must
// exist, since a size of 0 would divide by zero.
long CBufferedStream::DataSize() const {
  return ((m_lWriteIndex - m_lReadIndex) % m_lRingSize + m_lRingSize) % m_lRingSize;
}

// One slot stays empty, so equal indices mean an empty ring and not a full one. In the same
// example 7 - 2 - 1 gives 4 free, which with the 4 held makes the 8 usable bytes.
long CBufferedStream::FreeSize() const {
  return ((m_lReadIndex - m_lWriteIndex - 1) % m_lRingSize + m_lRingSize) % m_lRingSize;
}

bool CBufferedStream::SetBufferSize(long size) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_lRingSize != 0) {
    ERRSTORE();
    return Err_(14, "Internal error: CBufferedStream::SetBufferSize Size already set. Cannot (yet) resize a buffer."),
           false;
  }
  if (size < 1) {
    ERRSTORE();
    return Err_(15, "Internal error: CBufferedStream::SetBufferSize Requested buffer size of %ld.", size), false;
  }
  // The extra byte is the slot that stays empty. m_lRingSize is set only after the allocation
  // succeeds, so a failed call can be repeated.
  m_pRing = new (std::nothrow) unsigned char[static_cast<size_t>(size) + 1];
  if (m_pRing == nullptr) {
    ERRSTORE();
    return Err_(16, "Not enough memory to allocate buffer of %ld bytes", size + 1), false;
  }
  m_lRingSize = size + 1;
  return true;
}

bool CBufferedStream::GetBufferDataSize(long* size) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  *size = m_lRingSize ? DataSize() : 0;
  return true;
}

bool CBufferedStream::GetBufferFreeSize(long* size) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  *size = m_lRingSize ? FreeSize() : 0;
  return true;
}

bool CBufferedStream::GetLastBufferReadInfo(long* position, long* count, unsigned long* time) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  *position = m_lLastReadPos;
  *count = m_lLastReadCount;
  *time = m_ulLastReadTime;
  return true;
}

bool CBufferedStream::GetTotalWrittenCount(long* count) {
  *count = m_lTotalWritten;
  return true;
}

bool CBufferedStream::GetTotalReadCount(long* count) {
  *count = m_lTotalRead;
  return true;
}

bool CBufferedStream::SetMonitor(CStreamMonitor* monitor) {
  StoreMonitor(monitor);
  return true;
}

bool CBufferedStream::SetEndOfStream() {
  m_bEndOfStream = true;
  return true;
}

bool CBufferedStream::ClearEndOfStream() {
  m_bEndOfStream = false;
  return true;
}

bool CBufferedStream::ResetBuffer() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_bEndOfStream = false;
  m_lTotalWritten = 0;
  m_lTotalRead = 0;
  m_lLastReadPos = -1;
  m_lLastReadCount = 0;
  m_ulLastReadTime = 0;
  // ClearBuffer takes m_Lock a second time, which works because the mutex is recursive.
  return ClearBuffer();
}

bool CBufferedStream::Write(const void* buffer, long count, long* written) {
  *written = 0;
  if (m_lRingSize == 0) {
    ERRSTORE();
    return Err_(18, "Internal error: Buffer size not set entering CBufferedStream::Write."), false;
  }
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // Takes only what fits, so the caller must look at *written. A full ring gives true with 0
  // written, and the monitor is not called.
  const long n = std::min(count, FreeSize());
  if (n <= 0) return true;
  const auto* in = static_cast<const unsigned char*>(buffer);
  // The copy splits where the ring ends. With a ring of 9, write index 7 and n of 4, two bytes go
  // to 7 and 8, two to 0 and 1, and the index becomes 2.
  const long first = std::min(n, m_lRingSize - m_lWriteIndex);
  std::memcpy(m_pRing + m_lWriteIndex, in, static_cast<size_t>(first));
  std::memcpy(m_pRing, in + first, static_cast<size_t>(n - first));
  m_lWriteIndex = (m_lWriteIndex + n) % m_lRingSize;
  *written = n;
  m_lTotalWritten += n;
  CStreamMonitor* monitor = Monitor();
  return monitor ? monitor->AfterWrite(true) : true;
}

void CBufferedStream::CopyOut(unsigned char* out, long n) {
  const long first = std::min(n, m_lRingSize - m_lReadIndex);
  std::memcpy(out, m_pRing + m_lReadIndex, static_cast<size_t>(first));
  std::memcpy(out + first, m_pRing, static_cast<size_t>(n - first));
  m_lReadIndex = (m_lReadIndex + n) % m_lRingSize;
  // The tail is taken from out, where the bytes lie in one piece even if the ring wrapped.
  m_lTailCount = std::min(kTailSize, n);
  std::memcpy(m_Tail, out + n - m_lTailCount, static_cast<size_t>(m_lTailCount));
}

// Only bytes from the ring count, not padding. With 1000 read before and 160 now, the total
// becomes 1160, the position 1000 and the count 160. The time is stamped only if the monitor
// leaves the result true.
bool CBufferedStream::FinishRead(long fromRing, bool result) {
  m_lTotalRead += fromRing;
  m_lLastReadPos = m_lTotalRead - fromRing;
  m_lLastReadCount = fromRing;
  CStreamMonitor* monitor = Monitor();
  if (monitor) result = monitor->AfterRead(result);
  if (result) m_ulLastReadTime = GetTickCount();
  return result;
}

bool CBufferedStream::Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) {
  *read = 0;
  *endOfStream = false;
  if (m_lRingSize == 0) {
    ERRSTORE();
    return Err_(10, "Internal error: Buffer size not set entering CBufferedStream::Read."), false;
  }
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  auto* out = static_cast<unsigned char*>(buffer);
  const long available = DataSize();
  long fromRing = 0;
  if (available == 0) {
    if (m_bEndOfStream) {
      *endOfStream = true;
      return true;
    }
    if (m_bSilenceFill && !PadEmptyRead(out, count, bufferSize, read)) return false;
  } else {
    // The silence is made ready before bytes leave the ring, so a failure here loses no data.
    if (available < count && m_bSilenceFill && !EnsureSilence()) return false;
    if (!FadeBackUp(out, count, bufferSize, read)) return false;
    fromRing = std::min(available, count - *read);
    CopyOut(out + *read, fromRing);
    *read += fromRing;
    if (available < count && !FadeDown(out, count, bufferSize, read)) return false;
  }
  // Tested again after the copy, so the read that takes the last bytes also reports the end.
  if (m_bEndOfStream && DataSize() == 0) *endOfStream = true;
  return FinishRead(fromRing, true);
}
