// Where a window goes so that all of it is on the screen.
#pragma once
#include <QRect>
#include <QSize>

namespace qtwindows {

// The window's frame rectangle moved into 'area' and, where it is larger,
// shrunk to it, but never below 'minimum': a frame that cannot shrink enough
// starts at the area's top-left corner, so its title bar stays reachable.
QRect FitInside(const QRect& frame, const QSize& minimum, const QRect& area);

}  // namespace qtwindows
