/*
 * Turns a COLORREF into a QColor. Without kSysColorFlag the value is packed red, green and blue;
 * with it, the low byte is a system colour index looked up in a table of palette roles.
 */
#include "editor/colors.h"

#include <QApplication>
#include <QPalette>
#include <array>
#include <utility>

namespace editor {

namespace {

// The system colour indexes and the palette roles that play their part.
constexpr std::array<std::pair<int, QPalette::ColorRole>, 14> kSystemRoles = {{
    {0, QPalette::Mid},           {1, QPalette::Window},       {2, QPalette::Highlight},
    {4, QPalette::Window},        {kColorWindow, QPalette::Base}, {kColorWindowText, QPalette::Text},
    {9, QPalette::HighlightedText}, {kColorHighlight, QPalette::Highlight},
    {kColorHighlightText, QPalette::HighlightedText}, {15, QPalette::Button},
    {16, QPalette::Mid},          {17, QPalette::PlaceholderText}, {18, QPalette::ButtonText},
    {20, QPalette::Light},
}};

}  // namespace

QColor ResolveColor(COLORREF value) {
  // Red sits in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
  if (!(value & kSysColorFlag)) return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
  const int index = int(value & 0xFF);
  const QPalette palette = QApplication::palette();
  for (const auto& [sys, role] : kSystemRoles)
    if (sys == index) return palette.color(QPalette::Active, role);
  // An index absent from the table falls back to the window colour.
  return palette.color(QPalette::Active, QPalette::Window);
}

}  // namespace editor
