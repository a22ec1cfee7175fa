// Single characters between the configured ANSI code page and UTF-16, with
// the failures the text converters report.
#pragma once
#include <cstdint>
#include <string>

namespace ansi {

// The UTF-16 unit of one ANSI byte; false when the byte does not convert.
bool UnitOfByte(uint8_t byte, char16_t* unit);
// The ANSI bytes of one UTF-16 unit; false when it does not convert.
bool BytesOfUnit(char16_t unit, std::string* bytes);

}  // namespace ansi
