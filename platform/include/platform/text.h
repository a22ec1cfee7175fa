// Text helpers. In-process 8-bit strings are UTF-8; engine texts, UTF-16 file
// fields and UTF-16 wire fields are char16_t. "ANSI" is one configured code
// page (Windows-1252 unless QEL_ANSI_CP or [Platform] AnsiCodePage in QEL.INI
// says otherwise), converted with iconv.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

namespace plat {

std::u16string Utf8ToU16(std::string_view s);
std::string U16ToUtf8(std::u16string_view s);

// The configured ANSI code page name as iconv knows it ("WINDOWS-1252").
const std::string& AnsiCodePage();
// Bytes in the ANSI code page <-> Unicode. Unmappable characters become '?'.
std::u16string AnsiToU16(std::string_view bytes);
std::string U16ToAnsi(std::u16string_view s);
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view s);

// Length, compare and case helpers for char16_t (ASCII-range folding plus the
// Latin-1 letters, as the Windows lower/upper functions do for the texts used).
std::size_t U16Len(const char16_t* s);
int U16ICompare(std::u16string_view a, std::u16string_view b);
int ICompare(std::string_view a, std::string_view b);   // UTF-8, case-insensitive
bool IEquals(std::string_view a, std::string_view b);
std::u16string U16Upper(std::u16string_view s);
std::u16string U16Lower(std::u16string_view s);
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);

// printf with the Windows wide conventions: in Format (8-bit) "%s" is an 8-bit
// text and "%S" a char16_t text; in FormatW (16-bit) "%s" is char16_t and "%S"
// 8-bit ("%hs" is always 8-bit, "%ls"/"%ws" always char16_t). Other
// conversions follow printf, with the Windows sizes: "%ld"/"%lu"/"%lx" take a
// 32-bit LONG or DWORD; "%lld", "%I64d" and "%zu" take 64 bits. "%p" prints
// 16 upper-case hex digits; "%n" writes nothing.
std::string Format(const char* fmt, ...);
std::string FormatV(const char* fmt, va_list ap);
std::u16string FormatW(const char16_t* fmt, ...);
std::u16string FormatWV(const char16_t* fmt, va_list ap);
// snprintf itself (this system's sizes and conversions), of any length.
std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string PrintfV(const char* fmt, va_list ap);

}  // namespace plat
