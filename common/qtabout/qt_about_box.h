// The About box of a configuration program (dialog 203): its icon, the
// product line, the legal notices, one line of its own (207) and the link
// to the maker's product page (208).
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace qtabout {

// The page the link opens.
inline constexpr const char kMakerPage[] = "https://www.halvern.com/";

struct AboutText {
  QString fileDescription;  // "About <it>" and the product line
  QString line207;          // empty for none
  int iconId = 128;         // the icon's control name
};

void ShowAboutBox(QWidget* owner, const AboutText& text);

// Tests see the page the link opens instead of a browser (null: the desktop).
void SetPageOpener(std::function<void(const QString& page)> opener);

}  // namespace qtabout
