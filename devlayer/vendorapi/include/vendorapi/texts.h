// Argument texts of the trace lines. None of them faults on a caller's bad
// address: null prints "NULL", unreadable memory "<BadPtr>" (texts) or
// "BadPointer" (values read through a pointer). The value texts write into the
// caller's buffer, cut to its size, and return it.
#pragma once
#include <cstddef>

// The text itself, "NULL" or "<BadPtr>".
const char* SafeStr(const char* text);

const char* IntPtrToStr(const int* p, char* buf, std::size_t size);              // "%d"
const char* UCharPtrToStr(const unsigned char* p, char* buf, std::size_t size);  // "%u"
const char* UShortPtrToStr(const unsigned short* p, char* buf, std::size_t size);  // "%lu"
const char* LongPtrToStr(const long* p, char* buf, std::size_t size);             // "%ld"
const char* ULongPtrToStr(const unsigned long* p, char* buf, std::size_t size);   // "%lu"
const char* UIntPtrToStr(const unsigned int* p, char* buf, std::size_t size);     // "%u"
// The first 32-bit word at p, "0x%x".
const char* HexPtrToStr(const void* p, char* buf, std::size_t size);
// The same of a buffer holding 'length' bytes: a shorter one gives the bytes
// it holds, never those after it.
const char* HexPtrToStr(const void* p, unsigned length, char* buf, std::size_t size);
// A device number at p as "%d[%s]" with its device name.
const char* DevPtrToStr(const int* p, char* buf, std::size_t size);

// Mode texts: "EV_SYNC" for 0, "EV_ASYNC" for 0x8000, else the number. The
// number texts and UnknownValueToStr live in a per-thread buffer until the
// same function's next call.
const char* SyncModeToStr(int mode);
const char* SyncModeToStr16(unsigned short mode);
const char* SyncModeToStrL(unsigned long mode);
const char* UnknownValueToStr(unsigned int value);  // "Unknown Value 0x%x"
const char* DuplexToStr(int type);                  // "FULLDUP", "HALFDUP", "?"
const char* GcDeviceTypeToStr(int type);
const char* ClDevNameForTrace(int dev);             // "CL"
const char* D42BoardTypeToStr(int type);

// "EV_ANYDEV" for -1, else the device's SRL name or "?".
const char* DevNameForTrace(long dev);

// Whether [p, p + size) can be read; never touches the memory itself.
bool Readable(const void* p, std::size_t size);

// The GlobalCall name of a line device (its network or resource device's
// name, else its own), and a line device number at p as "%d[%s]" with it.
const char* GcDeviceNameForTrace(long linedev);
const char* GetGcDeviceName(long linedev);
const char* GcDevPtrToStr(const long* p, char* buf, std::size_t size);
// The text a text pointer at p points at (SafeStr), "BadPointer" when p
// itself cannot be read.
const char* SafeStrAt(char* const* p);
// The byte at p as "0x%02x".
const char* StatusBytePtrToStr(const unsigned char* p, char* buf, std::size_t size);
// The first character of a text (0 for null or unreadable).
char FirstChar(const char* text);
// GammaFax remote request codes by name, other codes as the number.
const char* GfdRequestToStr(int code);
