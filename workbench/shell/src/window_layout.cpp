#include "wbshell/window_layout.h"

#include <algorithm>

namespace wb {
namespace {

struct Size {
  int width, height;
};

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

// The Tasks and Watch windows are one each: they fill their region. A
// source window leaves room for two more steps; a document three quarters.
Size WindowSize(AreaPane pane, const Rect& region, int step) {
  const int width = Width(region), height = Height(region);
  switch (pane) {
    case AreaPane::Document: return {width * 3 / 4, height * 3 / 4};
    case AreaPane::Source:
      return {std::max(width - 2 * step, width * 3 / 4), std::max(height - 2 * step, height * 3 / 4)};
    case AreaPane::Tasks:
    case AreaPane::Watch: break;
  }
  return {width, height};
}

}  // namespace

Rect PaneRegion(AreaPane pane, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const int third = width / 3, upper = height * 2 / 3;
  switch (pane) {
    case AreaPane::Tasks: return {0, 0, third, upper};
    case AreaPane::Watch: return {0, upper, third, height};
    case AreaPane::Source: return {third, 0, width, height};
    case AreaPane::Document: break;
  }
  return {0, 0, width, height};
}

Rect PlaceInPane(AreaPane pane, int width, int height, int step, const std::vector<Corner>& shown) {
  step = std::max(step, 1);
  const Rect region = PaneRegion(pane, width, height);
  const Size size = WindowSize(pane, region, step);
  // The steps whose window stays inside the region: at least the first.
  const int steps = 1 + std::max(0, std::min((Width(region) - size.width) / step, (Height(region) - size.height) / step));
  auto corner = [&](int k) { return Corner{region.left + k * step, region.top + k * step}; };
  int chosen = static_cast<int>(shown.size() % static_cast<std::size_t>(steps));
  for (int k = 0; k < steps; ++k)
    if (std::find(shown.begin(), shown.end(), corner(k)) == shown.end()) {
      chosen = k;
      break;
    }
  const Corner at = corner(chosen);
  return {at.x, at.y, at.x + size.width, at.y + size.height};
}

}  // namespace wb
