// Keeping a window where the user can reach it: a position left from another
// screen arrangement is moved back onto a screen.
#pragma once
#include <vector>

struct ScreenRect {
  int x, y, width, height;
};

// The top-left corner for a window of the given size at (x, y): unchanged
// while a part of it big enough to grab is on one of 'screens', else moved
// into the first screen (the primary one).
ScreenRect PlaceOnScreen(int x, int y, int width, int height, const std::vector<ScreenRect>& screens);
