// The runtime's display settings that are no one-key control: the console
// window's font and background, each colour kept in three keys (red, green,
// blue; the low byte of each), and the sixteen custom colours.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "page_controls.h"

namespace cfgtool {

// Red in the low byte, green in the second, blue in the third.
using Rgb = std::uint32_t;
Rgb ColorOf(int red, int green, int blue);

struct ConsoleLook {
  std::string face;
  bool italic = false;
  int pointSize = 0;
  int weight = 0;
  Rgb fontColor = 0;
  Rgb background = 0;
  bool operator==(const ConsoleLook&) const = default;
};

ConsoleLook ReadConsoleLook(bool defaults);
// A chosen size in whole points, the fraction dropped: 10.5 is 10.
int WholePoints(double pointSize);
// Font, FontItalic, FontSize, FontWeight, FontRed, FontGreen, FontBlue, BkRed,
// BkGreen, BkBlue, in that order.
bool WriteConsoleLook(const ConsoleLook& look);

// The GUI page's check boxes and edits, in the order OK writes them.
const PageDef& GuiPage();

using CustomColors = std::array<Rgb, 16>;
CustomColors ReadCustomColors(bool defaults);
bool WriteCustomColors(const CustomColors& colors);

}  // namespace cfgtool
