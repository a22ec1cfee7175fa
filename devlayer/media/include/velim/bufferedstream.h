// CBufferedStream: a ring buffer that one writer thread fills while one
// reader thread plays it. Neither side waits: a write stores what fits, a
// read takes what is there. With silence fill on, a short read is padded
// with silence that fades from the last sample played, and fades back up
// when data returns.
#pragma once
#include <atomic>
#include <mutex>
#include "velim/stream.h"

class CSilenceStream;

class CBufferedStream : public CStream {
 public:
  static constexpr long kTailSize = 512;

  explicit CBufferedStream(bool silenceFill);

  bool Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) override;
  bool Write(const void* buffer, long count, long* written) override;
  bool GetBufferDataSize(long* size) override;
  bool GetBufferFreeSize(long* size) override;
  bool GetLastBufferReadInfo(long* position, long* count, unsigned long* time) override;
  bool GetTotalWrittenCount(long* count) override;
  bool GetTotalReadCount(long* count) override;
  bool SetBufferSize(long size) override;
  bool SetMonitor(CStreamMonitor* monitor) override;
  bool SetEndOfStream() override;
  bool ClearEndOfStream() override;
  bool ClearBuffer() override;
  bool ResetBuffer() override;
  virtual bool IsEndOfStreamSet() { return m_bEndOfStream; }

 protected:
  ~CBufferedStream() override;

 private:
  long DataSize() const;
  long FreeSize() const;
  void CopyOut(unsigned char* out, long n);
  bool MakeSilenceReady();
  bool EnsureSilence();
  void ReleaseSilence();
  bool ReadSilence(unsigned char* out, long count, long bufferSize, long* read);
  bool FeedTail();
  bool PadEmptyRead(unsigned char* out, long count, long bufferSize, long* read);
  bool FadeBackUp(unsigned char* out, long count, long bufferSize, long* read);
  bool FadeDown(unsigned char* out, long count, long bufferSize, long* read);
  bool FinishRead(long fromRing, bool result);

  unsigned char* m_pRing = nullptr;
  long m_lRingSize = 0;
  long m_lWriteIndex = 0;
  long m_lReadIndex = 0;
  unsigned char m_Tail[kTailSize] = {};
  long m_lTailCount = 0;
  std::atomic<bool> m_bEndOfStream{false};
  std::atomic<long> m_lTotalWritten{0};
  std::atomic<long> m_lTotalRead{0};
  long m_lLastReadPos = -1;
  long m_lLastReadCount = 0;
  unsigned long m_ulLastReadTime = 0;
  CSilenceStream* m_pSilence = nullptr;
  CStream* m_pSilenceReader = nullptr;
  CStream* m_pSilenceWriter = nullptr;
  bool m_bSilenceFill;
  bool m_bSilenceReady = false;
  std::recursive_mutex m_Lock;
};
