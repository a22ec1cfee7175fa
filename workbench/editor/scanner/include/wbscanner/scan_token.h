// Splits one line of QEL source into tokens for colouring: each call gives
// the class of the token that starts at a position and where it ends.
#pragma once
#include <cstddef>
#include <string_view>

namespace wb {

// The numbers are the colour settings' class numbers.
enum class TokenClass {
  Keyword = 101,
  Symbol = 102,
  Integer = 103,
  Indentifier = 104,
  DollarKeyword = 105,
  Comment = 107,
  String = 110,
  WhiteSpace = 112,
  Invalid = 113,
  Function = 114,
};

// The class's name in its colour settings ("m_rgbFore" and "m_rgbBack"
// followed by it).
const char* TokenClassName(TokenClass c);

struct ScanWords {
  // Exact, case-sensitive lookups of a word.
  bool (*isKeyword)(std::u16string_view word) = nullptr;
  bool (*isBuiltinFunction)(std::u16string_view word) = nullptr;
};

struct ScanResult {
  TokenClass tokenClass;
  std::size_t start;
  std::size_t end;  // just after the token
};

// The token at line[pos]. The line ends at its end or at a NUL; pos must be
// before that end.
ScanResult ScanToken(std::u16string_view line, std::size_t pos, const ScanWords& words);

}  // namespace wb
