/*
 * Keeps the shared fonts and the default look of token classes, for screen and for print. A token
 * entry looks first to its own font, then to a shared font index, and otherwise reports that it
 * has none; an unset shared slot falls back to the system's fixed font. Flag bits record which
 * colours and indexes are set, so a stored zero differs from no value. The fonts and the default
 * table are single static objects.
 */
#include "editor/token_info.h"

#include <QFontDatabase>
#include <algorithm>
#include <array>

namespace editor {

namespace {

struct SharedFonts {
  std::array<std::optional<QFont>, 3> screen, print;
};

SharedFonts& Fonts() {
  static SharedFonts fonts;
  return fonts;
}

// Indexes run from 1 to 3 and others are clamped, so 0 uses the first slot and 9 the third.
std::size_t Slot(int index) { return std::size_t(std::clamp(index, 1, 3) - 1); }

}  // namespace

void SetSharedFont(int index, bool print, const QFont& font) {
  (print ? Fonts().print : Fonts().screen)[Slot(index)] = font;
}

QFont SharedFont(int index, bool print) {
  const auto& font = (print ? Fonts().print : Fonts().screen)[Slot(index)];
  return font ? *font : QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

bool CDefaultTokenInfo::GetFont(QFont* out, bool print) {
  const auto& own = print ? m_printFont : m_screenFont;
  if (own) {
    *out = *own;
    return true;
  }
  int index = 0;
  if (!GetFontIndex(index, print)) return false;
  *out = SharedFont(index, print);
  return true;
}

bool CDefaultTokenInfo::GetFontIndex(int& index, bool print) const {
  if (!(m_flags & (print ? kTokPrintFontIndex : kTokScreenFontIndex))) {
    index = 0;
    return false;
  }
  index = print ? m_printFontIndex : m_screenFontIndex;
  return true;
}

// The bit must be the one that belongs to the chosen colour, because Colour finds the flag from
// which alone.
void CDefaultTokenInfo::SetColour(int which, COLORREF value, bool on, std::uint8_t bit) {
  COLORREF* colours[] = {&m_screenText, &m_screenBack, &m_printText, &m_printBack};
  *colours[which] = on ? value : 0;
  m_flags = on ? (m_flags | bit) : (m_flags & ~bit);
}

std::optional<COLORREF> CDefaultTokenInfo::Colour(int which) const {
  static constexpr std::uint8_t bits[] = {kTokScreenText, kTokScreenBack, kTokPrintText, kTokPrintBack};
  const COLORREF colours[] = {m_screenText, m_screenBack, m_printText, m_printBack};
  if (!(m_flags & bits[which])) return std::nullopt;
  return colours[which];
}

CDefaultTokenInfo* DefaultTokenTable() {
  static std::array<CDefaultTokenInfo, kDefaultTokenCount> table = [] {
    std::array<CDefaultTokenInfo, kDefaultTokenCount> t;
    t[0].SetColour(kScreenText, SysColor(kColorWindowText), true, kTokScreenText);
    t[0].SetColour(kScreenBack, SysColor(kColorWindow), true, kTokScreenBack);
    t[0].SetColour(kPrintText, Rgb(0, 0, 0), true, kTokPrintText);
    t[0].SetColour(kPrintBack, Rgb(255, 255, 255), true, kTokPrintBack);
    // Integers, fractions, identifiers and strings.
    const std::pair<int, COLORREF> colours[] = {{3, 0x505000}, {4, 0x505050}, {5, 0xB40000}, {6, 0x500000}};
    // COLORREF keeps blue in its high byte, so 0xB40000 is a blue.
    for (const auto& [cls, colour] : colours) t[std::size_t(cls)].SetColour(kScreenText, colour, true, kTokScreenText);
    return t;
  }();
  return table.data();
}

}  // namespace editor
