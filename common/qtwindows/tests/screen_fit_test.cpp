/*
 * Runs a table of frames through FitInside and compares each result with the rectangle expected.
 */
#include <gtest/gtest.h>

#include "screen_fit.h"

namespace {

TEST(FitInside, MovesAndShrinksAFrameOntoTheArea) {
  struct Case {
    const char* what;
    QRect frame;
    QSize minimum;
    QRect area;
    QRect fitted;
  };
  const QRect small(0, 0, 640, 480), belowPanel(0, 30, 640, 450), right(1280, 0, 800, 600);
  // An empty minimum is QSize(-1, -1), which never enlarges a size. Past the right and bottom, x
  // is min(500, 640 - 300) = 340 and y is min(400, 480 - 200) = 280. For the large minimum, 900 x
  // 700 is cut to 640 x 480 and raised to 700 x 500; 640 - 700 = -60 then gives way to the area's
  // left edge, 0.
  const Case cases[] = {
      {"inside: unchanged", {10, 20, 300, 200}, {}, small, {10, 20, 300, 200}},
      {"the area exactly: unchanged", small, {}, small, small},
      {"too wide: as wide as the area", {0, 0, 900, 300}, {}, small, {0, 0, 640, 300}},
      {"too tall and low: as tall as the area, at its top", {100, 100, 300, 600}, {}, small, {100, 0, 300, 480}},
      {"past the right and the bottom: moved in", {500, 400, 300, 200}, {}, small, {340, 280, 300, 200}},
      {"before the left and the top: moved in", {-50, -30, 300, 200}, {}, small, {0, 0, 300, 200}},
      {"a minimum larger than the area: the minimum at the area's corner", {100, 100, 900, 700}, {700, 500}, small,
       {0, 0, 700, 500}},
      {"a minimum that fits: shrunk to the area", {0, 0, 900, 700}, {400, 300}, small, {0, 0, 640, 480}},
      {"an area below a panel", {0, 0, 300, 200}, {}, belowPanel, {0, 30, 300, 200}},
      {"a second screen's area", {1900, 500, 300, 200}, {}, right, {1780, 400, 300, 200}},
  };
  // EXPECT_EQ does not stop the loop, so the remaining cases still run after a failure, and the
  // case's text tells which one it was.
  for (const Case& c : cases) EXPECT_EQ(qtwindows::FitInside(c.frame, c.minimum, c.area), c.fitted) << c.what;
}

}  // namespace
