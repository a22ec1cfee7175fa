// Text converters between ANSI bytes and UTF-16 units. A character that does
// not convert becomes a space and is reported; the conversion goes on.
#include <string>
#include "ansi_units.h"
#include "cvt_internal.h"
#include "velim/converters.h"

namespace {

// Turns text between one byte and one 16-bit unit per character position, in place. Bytes to units
// runs from the end backwards because the text doubles, units to bytes runs forwards. Whatever
// cannot be converted is reported and replaced by a space, so the output length depends only on
// the input length, as the fixed block sizes demand, and DoConvert still returns true.
bool FitsText(const CDataFormat& f, const CDataFormat& t, CODING from, CODING to) {
  const int bitsFrom = from == CODING_ASCII ? 8 : 16;
  // Sizes add up to 24, text counts as one channel, and the rate of 0 leaves the rates uncompared.
  return cvt::Fits(f, t, {from, to, bitsFrom, 24 - bitsFrom, 1, 1, 0});
}

}  // namespace

const char* CCvtAsciiToUc::GetName() { return "AsciiToUc"; }
bool CCvtAsciiToUc::GetBlockSizes(long* in, long* out) { return *in = 1, *out = 2, true; }
bool CCvtAsciiToUc::Clone(CConverter** out) { return cvt::CloneAs<CCvtAsciiToUc>(out, "CvtAsciiToUc"); }
bool CCvtAsciiToUc::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = FitsText(f, t, CODING_ASCII, CODING_Unicode);
  return true;
}
bool CCvtAsciiToUc::DoConvert(void* buffer, long bytes, long* out) {
  auto* p = static_cast<uint8_t*>(buffer);
  for (long i = bytes - 1; i >= 0; --i) {
    // Copied out first, since for i = 0 the unit is written over this byte.
    const uint8_t b = p[i];
    char16_t unit = u' ';
    if (!ansi::UnitOfByte(b, &unit)) {
      // Set again because the failed call had the address of unit and may have changed it.
      unit = u' ';
      ErrStore("CvtAsciiToUc", __LINE__);
      Win32Err_(2, "Internal error Byte 0x%02x cannot convert to Unicode, MBTWC=%d", b, 0);
    }
    // Units are stored low byte first, the order in which CCvtUcToAscii reads them.
    p[2 * i] = static_cast<uint8_t>(unit & 0xFF);
    p[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
  }
  *out = 2 * bytes;
  return true;
}

const char* CCvtUcToAscii::GetName() { return "UcToAscii"; }
bool CCvtUcToAscii::GetBlockSizes(long* in, long* out) { return *in = 2, *out = 1, true; }
bool CCvtUcToAscii::Clone(CConverter** out) {
  return cvt::CloneAs<CCvtUcToAscii>(out, "CvtUcToAscii", "Not enought memory to close converter.");
}
bool CCvtUcToAscii::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = FitsText(f, t, CODING_Unicode, CODING_ASCII);
  return true;
}
bool CCvtUcToAscii::DoConvert(void* buffer, long bytes, long* out) {
  auto* p = static_cast<uint8_t*>(buffer);
  const long n = bytes / 2;
  std::string converted;
  for (long i = 0; i < n; ++i) {
    // Each unit is converted alone, so the two halves of a surrogate pair take two output bytes.
    const auto unit = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    // Stays a space unless the unit maps to exactly one byte; a longer result would break the 2 to
    // 1 ratio.
    uint8_t byte = ' ';
    if (!ansi::BytesOfUnit(unit, &converted)) {
      ErrStore("CvtUcToAscii", __LINE__);
      Win32Err_(2, "Internal error UcToAscii(0x%02x) failed", unit);
    } else if (converted.size() != 1) {
      ErrStore("CvtUcToAscii", __LINE__);
      Err_(3, "Internal error UcToAscii(0x%02x) maps to %d bytes", unit,
           static_cast<int>(converted.size()));
    } else {
      byte = static_cast<uint8_t>(converted[0]);
    }
    // Byte i is written after unit i is read from 2i and 2i + 1, so later units are untouched.
    p[i] = byte;
  }
  *out = n;
  return true;
}
