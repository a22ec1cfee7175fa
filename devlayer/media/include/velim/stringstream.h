// CStringStream: the text of a text-to-speech request as a readable stream of
// ANSI (8-bit) or UTF-16 characters; the start position counts characters.
#pragma once
#include "velim/stream.h"

class CStringStream : public CStream {
 public:
  CStringStream() = default;

  bool IsMemory() const override { return true; }
  bool Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) override;
  bool GetByteCount(long* count) override;
  bool Close() override;

  bool SetText(const char* text);
  bool SetUnicodeText(const unsigned short* text, long characters);

 protected:
  ~CStringStream() override;

 private:
  bool Store(const void* text, long bytes, CODING coding, int bits, int code);

  unsigned char* m_pText = nullptr;
  long m_lSize = 0;
  bool m_bFirstRead = false;
  long m_lReadPos = 0;
};
