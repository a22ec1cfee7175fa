// Argument texts. Memory a caller passes is tested with the platform's probe
// before it is read.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/debug.h"
#include "vendorapi/texts.h"
#include "vendor/gammafax.h"
#include "vendor/srl.h"

namespace {

// The string's bytes up to its terminator are readable, page by page.
bool ReadableText(const char* text) {
  constexpr std::uintptr_t kPage = 4096;
  const char* at = text;
  for (;;) {
    // The first chunk runs only to the end of the page the text starts in, later ones cover a
    // whole page: an address ending in 0xff0 gives 16 bytes, then 4096 at a time.
    std::size_t chunk = kPage - reinterpret_cast<std::uintptr_t>(at) % kPage;
    // The probe comes before memchr, so no byte is read from a page that failed it. The page after
    // the terminator is not probed, so a text ending right before unreadable memory still passes.
    if (!plat::IsReadable(at, chunk)) return false;
    if (std::memchr(at, '\0', chunk)) return true;
    at += chunk;
  }
}

// Reads a T at p into 'value' and formats it, or gives the fixed texts.
template <class T, class Fmt>
const char* PointedValueText(const T* p, char* buf, std::size_t size, Fmt format) {
  // With no room for even a terminator nothing can be written, so the caller gets an empty literal
  // instead of its buffer.
  if (!buf || size == 0) return "";
  if (!p)
    std::snprintf(buf, size, "NULL");
  else if (!Readable(p, sizeof(T)))
    std::snprintf(buf, size, "BadPointer");
  else {
    T value;
    // Copying the bytes out means p needs no alignment for T. The formatter then works on the copy
    // and writes into buf itself, which its lambda captured.
    std::memcpy(&value, p, sizeof value);
    format(value);
  }
  return buf;
}

const char* ModeText(unsigned long mode, char* buf, std::size_t size, const char* numberFormat) {
  if (mode == static_cast<unsigned long>(EV_SYNC)) return "EV_SYNC";
  if (mode == static_cast<unsigned long>(EV_ASYNC)) return "EV_ASYNC";
  // numberFormat must take exactly one unsigned long. The buffer is touched only here; the two
  // names above are literals.
  std::snprintf(buf, size, numberFormat, mode);
  return buf;
}

}  // namespace

bool Readable(const void* p, std::size_t size) { return p && plat::IsReadable(p, size); }

const char* SafeStr(const char* text) {
  if (!text) return "NULL";
  // A good text comes back as the caller's own pointer, not a copy, so the result lives no longer
  // than the argument.
  return ReadableText(text) ? text : "<BadPtr>";
}

const char* IntPtrToStr(const int* p, char* buf, std::size_t size) {
  return PointedValueText(p, buf, size, [&](int v) { std::snprintf(buf, size, "%d", v); });
}

const char* UCharPtrToStr(const unsigned char* p, char* buf, std::size_t size) {
  return PointedValueText(p, buf, size, [&](unsigned char v) { std::snprintf(buf, size, "%u", v); });
}

const char* UShortPtrToStr(const unsigned short* p, char* buf, std::size_t size) {
  return PointedValueText(p, buf, size, [&](unsigned short v) { std::snprintf(buf, size, "%lu", static_cast<unsigned long>(v)); });
}

const char* LongPtrToStr(const long* p, char* buf, std::size_t size) {
  return PointedValueText(p, buf, size, [&](long v) { std::snprintf(buf, size, "%ld", v); });
}

const char* ULongPtrToStr(const unsigned long* p, char* buf, std::size_t size) {
  return PointedValueText(p, buf, size, [&](unsigned long v) { std::snprintf(buf, size, "%lu", v); });
}

const char* UIntPtrToStr(const unsigned int* p, char* buf, std::size_t size) {
  return PointedValueText(p, buf, size, [&](unsigned int v) { std::snprintf(buf, size, "%u", v); });
}

const char* HexPtrToStr(const void* p, char* buf, std::size_t size) {
  // The cast fixes the probe and the read at four bytes, whatever type p really points at.
  return PointedValueText(static_cast<const std::uint32_t*>(p), buf, size,
                   [&](std::uint32_t v) { std::snprintf(buf, size, "0x%x", v); });
}

const char* HexPtrToStr(const void* p, unsigned length, char* buf, std::size_t size) {
  // Four bytes or more need no special care, and null goes the same way to get its "NULL" text.
  if (length >= sizeof(std::uint32_t) || !p) return HexPtrToStr(p, buf, size);
  if (!buf || size == 0) return "";
  // A length of 0 skips the probe, copies nothing below and prints "0x0".
  if (length && !Readable(p, length)) return std::snprintf(buf, size, "BadPointer"), buf;
  // Starting from zero keeps the bytes that are not copied defined: on a little-endian machine the
  // two bytes 34 12 print as 0x1234.
  std::uint32_t value = 0;
  std::memcpy(&value, p, length);
  std::snprintf(buf, size, "0x%x", value);
  return buf;
}

const char* DevPtrToStr(const int* p, char* buf, std::size_t size) {
  // The name is looked up only after the number could be read; -1 gives "-1[EV_ANYDEV]".
  return PointedValueText(p, buf, size, [&](int v) { std::snprintf(buf, size, "%d[%s]", v, DevNameForTrace(v)); });
}

const char* GcDevPtrToStr(const long* p, char* buf, std::size_t size) {
  return PointedValueText(p, buf, size, [&](long v) { std::snprintf(buf, size, "%ld[%s]", v, GcDeviceNameForTrace(v)); });
}

const char* StatusBytePtrToStr(const unsigned char* p, char* buf, std::size_t size) {
  return PointedValueText(p, buf, size, [&](unsigned char v) { std::snprintf(buf, size, "0x%02x", v); });
}

const char* SafeStrAt(char* const* p) {
  if (!p) return "NULL";
  // Two addresses are tested in turn: the slot holding the pointer here, giving "BadPointer", then
  // the text itself in SafeStr, giving "<BadPtr>".
  if (!Readable(p, sizeof *p)) return "BadPointer";
  char* text;
  std::memcpy(&text, p, sizeof text);
  return SafeStr(text);
}

// Only one byte is probed, so the rest of the text may be unreadable; Readable already refuses
// null.
char FirstChar(const char* text) { return Readable(text, 1) ? *text : '\0'; }

const char* GfdRequestToStr(int code) {
  static const char* const kNames[] = {"GFDLISTEN", "GFDUNLISTEN", "GFDGETTIMESLOT", "GFDSCENTER", "GFDSCEXIT"};
  thread_local char buf[32];
  // The codes index the table by their distance from GFDLISTEN, so the names must stay in code
  // order without gaps up to GFDSCEXIT.
  if (code >= GFDLISTEN && code <= GFDSCEXIT) return kNames[code - GFDLISTEN];
  std::snprintf(buf, sizeof buf, "%d", code);
  return buf;
}

const char* SyncModeToStr(int mode) {
  // Room for the longest int, "-2147483648", and its terminator. ModeText is not used here because
  // its unsigned parameter would turn a negative mode into a huge number.
  thread_local char buf[12];
  if (mode == EV_SYNC) return "EV_SYNC";
  if (mode == EV_ASYNC) return "EV_ASYNC";
  std::snprintf(buf, sizeof buf, "%d", mode);
  return buf;
}

const char* SyncModeToStr16(unsigned short mode) {
  // Five digits, at most 65535, and the terminator.
  thread_local char buf[6];
  return ModeText(mode, buf, sizeof buf, "%lu");
}

const char* SyncModeToStrL(unsigned long mode) {
  // Twenty digits of the largest 64-bit value and the terminator.
  thread_local char buf[21];
  return ModeText(mode, buf, sizeof buf, "%lu");
}

const char* UnknownValueToStr(unsigned int value) {
  thread_local char buf[28];
  std::snprintf(buf, sizeof buf, "Unknown Value 0x%x", value);
  return buf;
}

const char* DuplexToStr(int type) {
  switch (type) {
    case 1: return "FULLDUP";
    case 2: return "HALFDUP";
    default: return "?";
  }
}

const char* GcDeviceTypeToStr(int type) {
  switch (type) {
    case 1: return "GC_NETWORKDEVICE";
    case 2: return "GC_VOICEDEVICE";
    case 3: return "GC_MEDIADEVICE";
    case 4: return "GC_NET_GCLINEDEVICE";
    default: return "Unknown";
  }
}

const char* ClDevNameForTrace(int) { return "CL"; }

const char* D42BoardTypeToStr(int type) {
  static const char* const kNames[] = {
      "No D/42",           "D/42-SL",           "D/42-SX",           "D/42-NS",          "D/42-NE2",
      "D/42-M1",           "D/42-DVC",          "D/42-NE2PBX",       "D/42-NE2KTS",      "D/42-PA",
      "D/82 Lucent 4 wire", "D/82 Lucent 2 wire", "D/82 Seimens/ROLM", "D/82 Seimens/Hicom", "D/82 Mitel SX",
      "D/82 Nortel NS",    "D/82 NorTel Meridan", "D/82 NEC PBX",     "D/82 NEC KTS"};
  thread_local char buf[32];
  // The bound follows the table's size, so a name added at the end extends the range. The 19 names
  // serve 0 to 18; type 19 prints as "19".
  if (type >= 0 && type < static_cast<int>(std::size(kNames))) return kNames[type];
  std::snprintf(buf, sizeof buf, "%d", type);
  return buf;
}

const char* DevNameForTrace(long dev) {
  // The wildcard is answered before the library is asked, since it names no single device.
  if (dev == EV_ANYDEV) return "EV_ANYDEV";
  const char* name = ATDV_NAMEP(dev);
  return name ? name : "?";
}
