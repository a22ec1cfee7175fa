/*
 * Works out a square cell in a margin and paints up to two marks in it, a red disc first and a
 * yellow arrow over it, so both stay visible together.
 */
#include "debugwinqt/margin_marks.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace {

constexpr QColor kBreakpointRed{200, 0, 0};
constexpr QColor kStatementYellow{250, 210, 0};

}  // namespace

QRect MarginCell(int left, int top, int marginWidth, int lineHeight) {
  const int size = std::min(marginWidth, lineHeight) - 4;
  return QRect(left + 2, top + (lineHeight - size) / 2, size, size);
}

void DrawMarginMarks(QPainter& p, const QRect& cell, bool breakpoint, bool currentStatement) {
  if (!breakpoint && !currentStatement) return;
  const int size = cell.width();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (breakpoint) {
    p.setBrush(kBreakpointRed);
    p.drawEllipse(cell);
  }
  if (currentStatement) {
    p.setBrush(kStatementYellow);
    p.setPen(QPen(Qt::black, 1));
    const QRect arrow = cell.adjusted(size / 5, size / 5, -size / 6, -size / 5);
    p.drawPolygon(QPolygon({arrow.topLeft(), QPoint(arrow.right(), arrow.center().y()), arrow.bottomLeft()}));
  }
  p.restore();
}
