#include "screen_place.h"

#include <algorithm>

namespace {
// The least of a window that must stay on a screen to be grabbed and moved.
constexpr int kGrabPixels = 24;

int Overlap(int a, int aLength, int b, int bLength) {
  return std::min(a + aLength, b + bLength) - std::max(a, b);
}
}  // namespace

ScreenRect PlaceOnScreen(int x, int y, int width, int height, const std::vector<ScreenRect>& screens) {
  ScreenRect placed{x, y, width, height};
  if (screens.empty()) return placed;
  const int needW = std::min(width, kGrabPixels), needH = std::min(height, kGrabPixels);
  for (const ScreenRect& s : screens)
    if (Overlap(x, width, s.x, s.width) >= needW && Overlap(y, height, s.y, s.height) >= needH) return placed;
  const ScreenRect& home = screens.front();
  placed.x = std::clamp(x, home.x, std::max(home.x, home.x + home.width - width));
  placed.y = std::clamp(y, home.y, std::max(home.y, home.y + home.height - height));
  return placed;
}
