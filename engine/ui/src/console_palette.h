// The sixteen colours of the console's attribute bytes: low four bits the
// foreground index, high four bits the background index.
#pragma once
#include <cstdint>

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

class ConsolePalette {
 public:
  // 'text' is foreground index 7, 'back' background index 0; the rest is fixed.
  ConsolePalette(Rgb text, Rgb back) : text_(text), back_(back) {}
  Rgb foreground(std::uint8_t attr) const;
  Rgb background(std::uint8_t attr) const;
  Rgb text() const { return text_; }
  Rgb back() const { return back_; }

 private:
  Rgb text_, back_;
};

// [PymBox] FontRed/Green/Blue and BkRed/Green/Blue.
ConsolePalette palette_from_settings();
