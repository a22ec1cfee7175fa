// Token colours and fonts: the views look each token class up in a table of
// these. The default table has 65 entries; applications fill their own.
#pragma once
#include <QFont>
#include <cstdint>
#include <optional>

#include "editor/colors.h"

namespace editor {

class CSourceTokenInfo {
 public:
  virtual ~CSourceTokenInfo() = default;
  // The entry's font for the screen or the printer; false when it has none.
  virtual bool GetFont(QFont* out, bool print) = 0;
};

enum CTokenInfoFlag : std::uint8_t {
  kTokScreenText = 0x01,
  kTokScreenBack = 0x02,
  kTokPrintText = 0x04,
  kTokPrintBack = 0x08,
  kTokScreenFontIndex = 0x10,
  kTokPrintFontIndex = 0x20,
};

// Which colour SetColour sets.
enum CTokenColour : int { kScreenText, kScreenBack, kPrintText, kPrintBack };

class CDefaultTokenInfo : public CSourceTokenInfo {
 public:
  bool GetFont(QFont* out, bool print) override;
  // The font index (1 to 3) when its flag is set, else 0 and false.
  bool GetFontIndex(int& index, bool print) const;
  // Stores the colour and sets its flag bit, or with 'on' false clears both.
  void SetColour(int which, COLORREF value, bool on, std::uint8_t bit);
  // The colour when its flag is set.
  std::optional<COLORREF> Colour(int which) const;

  std::optional<QFont> m_screenFont, m_printFont;  // the entry's own fonts
  std::uint8_t m_flags = 0;
  std::uint8_t m_screenFontIndex = 1;
  std::uint8_t m_printFontIndex = 1;
  COLORREF m_screenText = 0, m_screenBack = 0, m_printText = 0, m_printBack = 0;
};

inline constexpr int kDefaultTokenCount = 65;
// The default table, indexed by token class, built on first use.
CDefaultTokenInfo* DefaultTokenTable();

// The three screen and three print fonts shared by every view (index 1 to
// 3; index 0 is taken as 1). Unset fonts are the system's fixed font.
void SetSharedFont(int index, bool print, const QFont& font);
QFont SharedFont(int index, bool print);

}  // namespace editor
