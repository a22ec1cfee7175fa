// CStringStream: reading a copy of an ANSI or UTF-16 text.
#include "velim/stringstream.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "velim/errors.h"

// Serves a private copy of a text as a stream of bytes. SetText and SetUnicodeText pass through
// Store, which copies the bytes and records format and length; Read then hands them out from the
// start position.
CStringStream::~CStringStream() { delete[] m_pText; }

bool CStringStream::Store(const void* text, long bytes, CODING coding, int bits, int code) {
  m_pText = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
  if (m_pText == nullptr) return ERRSTORE(), Err_(code, "Not enough memory to allocate buffer of %ld byte", bytes), false;
  CDataFormat format;
  format.SetCoding(coding);
  format.SetBitsPerSample(bits);
  SetFormat(format);
  std::memcpy(m_pText, text, static_cast<size_t>(bytes));
  m_lSize = bytes;
  m_bFirstRead = true;
  return SetLength(bytes, UNITS_Bytes);
}

bool CStringStream::SetText(const char* text) {
  if (text == nullptr || *text == '\0') return true;
  return Store(text, static_cast<long>(std::strlen(text)), CODING_ASCII, 8, 1);
}

bool CStringStream::SetUnicodeText(const unsigned short* text, long characters) {
  if (text == nullptr || characters <= 0) return true;
  return Store(text, 2 * characters, CODING_Unicode, 16, 2);
}

bool CStringStream::Read(void* buffer, long count, long, long* read, bool* endOfStream) {
  *read = 0;
  if (m_bFirstRead) {
    long start = 0;
    CDataFormat format;
    if (!GetStartPos(&start, UNITS_Bytes) || !GetFormat(&format)) return false;
    // The start position is counted in characters and taken once, at the first Read: 3 becomes
    // byte 6 for 16-bit text and byte 3 for 8-bit text.
    m_lReadPos = start * (format.GetBitsPerSample() / 8);
    m_bFirstRead = false;
  }
  const long left = std::max(0L, m_lSize - m_lReadPos);
  // The end is flagged when less is left than was asked for. Ten bytes read by ten come without
  // the flag, and the next read gives zero bytes with it.
  if (left < count) {
    *endOfStream = true;
    count = left;
  }
  if (count > 0) std::memcpy(buffer, m_pText + m_lReadPos, static_cast<size_t>(count));
  *read = count;
  m_lReadPos += count;
  return true;
}

bool CStringStream::GetByteCount(long* count) {
  *count = m_lSize;
  return true;
}

bool CStringStream::Close() {
  delete[] m_pText;
  m_pText = nullptr;
  m_lSize = 0;
  return true;
}
