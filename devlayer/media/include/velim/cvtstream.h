// CConverterStream: a stream that converts while it is read (data of the
// inner stream, converted to this stream's format) or written (converted to
// the inner stream's format before it is written there). It holds its own
// copy of the converter and one reference to the inner stream. A short write
// of the inner stream is passed on as a short write.
#pragma once
#include <cstdint>
#include <vector>
#include "velim/stream.h"

class CConverter;

class CConverterStream : public CStream {
 public:
  CConverterStream() = default;

  bool IsFile() const override { return false; }
  bool IsPrompt() const override { return false; }
  bool IsMemory() const override { return true; }
  bool IsRawFile() const override { return false; }
  bool Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) override;
  bool Write(const void* buffer, long count, long* written) override;
  bool GetBufferDataSize(long* size) override;
  bool GetBufferFreeSize(long* size) override;
  bool GetLastBufferReadInfo(long* position, long* count, unsigned long* time) override;
  bool IsEndOfStream() override;
  bool GetTotalWrittenCount(long* count) override;
  bool GetTotalReadCount(long* count) override;
  bool SetBufferSize(long size) override;
  bool SetMonitor(CStreamMonitor* monitor) override;
  bool SetEndOfStream() override;
  bool ClearEndOfStream() override;
  bool ClearBuffer() override;
  bool ResetBuffer() override;
  bool GetLength(long* length, UNITS units) override;
  bool Close() override;

  bool Clone(CConverterStream** out);
  bool SetInnerStartPos(long position, UNITS units);
  bool Init(const CConverter& converter, const CStream& inner, const CDataFormat& format);
  bool GetConverter(CConverter** out);
  bool GetInnerStream(CStream** out);
  bool DiscardPending();

 protected:
  ~CConverterStream() override = default;

 private:
  bool Ready();
  void ReleaseParts();
  bool EnsureFrame(long frameSize);
  bool Transfer(long bytes);
  long ReadSize();
  bool Through(long innerValue, long* out);

  CConverter* m_pConverter = nullptr;
  CStream* m_pInner = nullptr;
  std::vector<uint8_t> m_Frame;  // twice the frame size
  long m_lPending = 0;
  long m_lFrameSize = 0;
  uint8_t* m_pDest = nullptr;
  long m_lSpaceLeft = 0;
  long m_lBytesLeft = 0;
  long m_lRequested = 0;
  long* m_plRead = nullptr;
};
