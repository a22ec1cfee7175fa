// The common form of a structure dump: the flag test, the bracket calls, the
// "BadPtr" line or the header, and field lines of "@S", six blanks, the name
// in a column and "= " with the value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "vendorapi/lines.h"

struct ValueName {
  unsigned value;
  const char* name;
};

// The name of 'value' in a table ended by a null name, or null.
const char* FindName(const ValueName* names, unsigned value);
// The name, or UnknownValueToStr of the value.
const char* NameOrUnknown(const ValueName* names, unsigned value);

// The bracket calls around one dump's lines: 0 before them, then 1 or what
// the opening call returned.
class DumpBrackets {
 public:
  explicit DumpBrackets(bool closeWithFirst = false) {
    int first = DumpBracket(0);
    m_close = closeWithFirst ? first : 1;
  }
  ~DumpBrackets() { DumpBracket(m_close); }
  DumpBrackets(const DumpBrackets&) = delete;
  DumpBrackets& operator=(const DumpBrackets&) = delete;

 private:
  int m_close;
};

// "x%x" for each byte of a data block shown in a dump, without separators.
std::string HexBytes(const uint8_t* data, int count);

class StructDump {
 public:
  // Writes the header after testing 'size' readable bytes; closes with 1 or,
  // with 'closeWithFirst', with what the opening bracket call returned.
  StructDump(LOGWRITEF w, const char* name, const void* p, std::size_t size, int column, bool closeWithFirst = false);
  ~StructDump();
  StructDump(const StructDump&) = delete;
  StructDump& operator=(const StructDump&) = delete;

  // Dumps are on and the record is readable: the fields may be read.
  bool ok() const { return m_ok; }
  // One field line; 'fmt' formats the value.
  void Field(const char* field, const char* fmt, ...) VAPI_PRINTF(3, 4);
  // "%u[%s]" with the table's name or the unknown-value text.
  void Named(const char* field, unsigned value, const ValueName* names);
  void Line(const char* fmt, ...) VAPI_PRINTF(2, 3);
  LOGWRITEF writer() const { return m_w; }

 private:
  LOGWRITEF m_w;
  int m_column;
  bool m_open = false;
  bool m_ok = false;
  int m_close = 1;
};

// A copy of the record's bytes, read only after the probe.
template <class T>
T ReadRecord(const void* p) {
  T copy;
  __builtin_memcpy(&copy, p, sizeof copy);
  return copy;
}
