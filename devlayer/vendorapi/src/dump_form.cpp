/*
 * Looks up names for numeric values and writes the lines of one structure dump. A StructDump opens
 * the bracket, probes the memory and writes the header in its constructor, and its destructor
 * closes the bracket on whatever path the caller leaves. The object exists even when dumps are off
 * or the pointer is bad, so callers must test ok() before they read the record.
 */
#include "dump_form.h"

#include <cstdarg>
#include <cstdio>

#include "vendorapi/texts.h"

const char* FindName(const ValueName* names, unsigned value) {
  for (; names->name; ++names)
    if (names->value == value) return names->name;
  return nullptr;
}

const char* NameOrUnknown(const ValueName* names, unsigned value) {
  const char* name = FindName(names, value);
  return name ? name : UnknownValueToStr(value);
}

std::string HexBytes(const uint8_t* data, int count) {
  std::string text;
  char piece[8];
  for (int i = 0; i < count; ++i) {
    // There is no zero padding: the bytes 0x0a and 0xff give "xaxff".
    std::snprintf(piece, sizeof piece, "x%x", data[i]);
    text += piece;
  }
  return text;
}

StructDump::StructDump(LOGWRITEF w, const char* name, const void* p, std::size_t size, int column,
                       bool closeWithFirst)
    : m_w(w), m_column(column) {
  if (!IsLogStructs()) return;
  // Set before the probe, so a bad pointer's dump is closed as well; with dumps off, neither
  // bracket call is made.
  m_open = true;
  int first = DumpBracket(0);
  if (closeWithFirst) m_close = first;
  if (!Readable(p, size)) {
    WriteLine(m_w, "@S %s = 0x%p : BadPtr\n", name, p);
    return;
  }
  WriteLine(m_w, "@S %s = 0x%p :\n", name, p);
  m_ok = true;
}

StructDump::~StructDump() {
  if (m_open) DumpBracket(m_close);
}

void StructDump::Field(const char* field, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The value is formatted on its own first, so that one fixed line format can pad the name and
  // append it.
  std::string value = VendorPrintfV(fmt, ap);
  va_end(ap);
  WriteLine(m_w, "@S      %-*s= %s\n", m_column, field, value.c_str());
}

void StructDump::Named(const char* field, unsigned value, const ValueName* names) {
  Field(field, "%u[%s]", value, NameOrUnknown(names, value));
}

void StructDump::Line(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  WriteLineV(m_w, fmt, ap);
  va_end(ap);
}
