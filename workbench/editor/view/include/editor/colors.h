// Colour values as the editor's settings and token tables hold them: 0x00BBGGRR,
// or with the top bit set a system colour named by the low byte.
#pragma once
#include <QColor>
#include <cstdint>

namespace editor {

using COLORREF = std::uint32_t;

inline constexpr COLORREF kSysColorFlag = 0x80000000u;
constexpr COLORREF SysColor(int index) { return kSysColorFlag | COLORREF(index); }
constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

// System colour indexes the editor names.
enum : int {
  kColorWindow = 5,
  kColorWindowText = 8,
  kColorHighlight = 13,
  kColorHighlightText = 14,
};

// A system colour is taken from the application's palette.
QColor ResolveColor(COLORREF value);

}  // namespace editor
