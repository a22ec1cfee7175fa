#include "screen_fit.h"

#include <algorithm>

namespace qtwindows {
namespace {

// The start of a stretch of 'length' inside [first, first + room), moved as
// little as it can be; the first place when it does not fit.
int Within(int start, int length, int first, int room) {
  return std::max(first, std::min(start, first + room - length));
}

}  // namespace

QRect FitInside(const QRect& frame, const QSize& minimum, const QRect& area) {
  const QSize size = frame.size().boundedTo(area.size()).expandedTo(minimum);
  return {QPoint(Within(frame.x(), size.width(), area.x(), area.width()),
                 Within(frame.y(), size.height(), area.y(), area.height())),
          size};
}

}  // namespace qtwindows
