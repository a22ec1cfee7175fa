// CSharedAudioStream: reads audio held in memory that other streams read too
// (a prompt converted once for every play of it). The bytes never change,
// so streams on several threads read them without a lock.
#pragma once
#include "velim/stream.h"
#include "velim/streammgr.h"

class CSharedAudioStream : public CStream {
 public:
  explicit CSharedAudioStream(SharedAudio audio) : m_Audio(std::move(audio)) {}

  bool IsMemory() const override { return true; }
  bool Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) override;
  bool IsEndOfStream() override;
  bool GetTotalReadCount(long* count) override;
  bool GetByteCount(long* count) override;
  bool GetLength(long* length, UNITS units) override;

 protected:
  ~CSharedAudioStream() override = default;

 private:
  long Size() const { return static_cast<long>(m_Audio->size()); }

  SharedAudio m_Audio;
  long m_lReadPos = 0;
};
