// The 28 text colours every program editor paints with: a foreground and a
// background for each kind of text, as 0x00BBGGRR values, kept under the
// per-user section "TextColors". The backgrounds that default to the window
// colour take it from the caller, since it is the system's at reading time.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace wb {

using ColorRef = std::uint32_t;

inline ColorRef Rgb(int r, int g, int b) {
  return static_cast<ColorRef>(r & 0xFF) | static_cast<ColorRef>(g & 0xFF) << 8 | static_cast<ColorRef>(b & 0xFF) << 16;
}
inline int RedOf(ColorRef c) { return c & 0xFF; }
inline int GreenOf(ColorRef c) { return c >> 8 & 0xFF; }
inline int BlueOf(ColorRef c) { return c >> 16 & 0xFF; }

enum class TextKind {
  Keyword, Function, DollarKeyword, Symbol, Integer, WhiteSpace, String, Comment, Invalid, Identifier, Other,
  Margin, NextLine, CursorLine
};
constexpr int kTextKinds = 14;

struct ColourPair {
  ColorRef fore = 0;
  ColorRef back = 0;
  bool operator==(const ColourPair&) const = default;
};

class TextColors {
 public:
  ColourPair& operator[](TextKind kind) { return pairs_[static_cast<int>(kind)]; }
  const ColourPair& operator[](TextKind kind) const { return pairs_[static_cast<int>(kind)]; }
  bool operator==(const TextColors&) const = default;

  // The stored colours, each missing one at its default.
  void Load(ColorRef windowColour);
  void Save() const;
  // Every pair at its default.
  static TextColors Defaults(ColorRef windowColour);
  // The registry value name of a kind ("Keyword", "Indentifier", "IP", ...),
  // after "m_rgbFore" or "m_rgbBack".
  static const char* ValueSuffix(TextKind kind);

 private:
  std::array<ColourPair, kTextKinds> pairs_{};
};

}  // namespace wb
