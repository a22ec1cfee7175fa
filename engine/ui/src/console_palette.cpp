// The console colour table.
#include "console_palette.h"

#include "settings/settings.h"

namespace {

// Maps attribute bytes to colours: 0x1E gives foreground 14, {255, 255, 80}, on background 1, {0,
// 0, 160}.
constexpr Rgb kColours[16] = {{0, 0, 0},       {0, 0, 160},     {0, 160, 0},     {0, 160, 160},
                              {160, 0, 0},     {160, 0, 160},   {160, 80, 0},    {160, 160, 160},
                              {80, 80, 80},    {80, 80, 255},   {80, 255, 80},   {80, 255, 255},
                              {255, 0, 0},     {255, 80, 255},  {255, 255, 80},  {255, 255, 255}};

// Keeps the low eight bits without clamping: 300 becomes 44 and -1 becomes 255.
std::uint8_t byte_of(int row) { return static_cast<std::uint8_t>(setting_int(row) & 0xFF); }

}  // namespace

Rgb ConsolePalette::foreground(std::uint8_t attr) const {
  int i = attr & 0x0F;
  // Only the foreground use of index 7 is replaced; as a background it stays {160, 160, 160}.
  return i == 7 ? text_ : kColours[i];
}

Rgb ConsolePalette::background(std::uint8_t attr) const {
  int i = attr >> 4;
  return i == 0 ? back_ : kColours[i];
}

ConsolePalette palette_from_settings() {
  using namespace setting_row;
  return ConsolePalette({byte_of(PymBox_FontRed), byte_of(PymBox_FontGreen), byte_of(PymBox_FontBlue)},
                        {byte_of(PymBox_BkRed), byte_of(PymBox_BkGreen), byte_of(PymBox_BkBlue)});
}
