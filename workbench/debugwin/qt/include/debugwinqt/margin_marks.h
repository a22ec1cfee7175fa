// The pictures of a source window's margin: a breakpoint's red dot and the
// current statement's yellow arrow, drawn in one line's cell.
#pragma once
#include <QRect>

class QPainter;

// The square cell of the margin of a line drawn at 'top'.
QRect MarginCell(int left, int top, int marginWidth, int lineHeight);
void DrawMarginMarks(QPainter& painter, const QRect& cell, bool breakpoint, bool currentStatement);
