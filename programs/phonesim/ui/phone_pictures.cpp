/*
 * Draws the phone's icons and key faces with QPainter on transparent pixmaps. PhonePicture maps a
 * number to fixed HookPicture arguments, or else looks it up in the keypad table and draws that
 * key with KeyFace. Each call paints a new pixmap; nothing is cached here.
 */
#include "phone_pictures.h"

#include <QPainter>
#include <QPainterPath>

#include "keypad.h"

namespace {

constexpr int kKeyWidth = 30, kKeyHeight = 24;

// The letters printed under a key's character, as on a telephone.
const char* KeyLetters(char key) {
  switch (key) {
    case '2': return "ABC";
    case '3': return "DEF";
    case '4': return "GHI";
    case '5': return "JKL";
    case '6': return "MNO";
    case '7': return "PRS";
    case '8': return "TUV";
    case '9': return "WXY";
    case '0': return "OPER";
    default: return "";
  }
}

// Traces the outer curve from left to right, then the inner one back. A lift is taken from every
// y, so 6 moves the ends from y 14 up to 8.
QPainterPath Handset(qreal lift) {
  QPainterPath p;
  p.moveTo(4, 14 - lift);
  p.cubicTo(10, 6 - lift, 22, 6 - lift, 28, 14 - lift);
  p.lineTo(25, 18 - lift);
  p.lineTo(21, 15 - lift);
  p.cubicTo(18, 13 - lift, 14, 13 - lift, 11, 15 - lift);
  p.lineTo(7, 18 - lift);
  p.closeSubpath();
  return p;
}

// A telephone: its base, and the handset on it or lifted; 'active' marks the
// small window's active variant with a frame.
QPixmap HookPicture(QColor body, bool lifted, bool crossed, bool active) {
  QPixmap pm(kHookIconSize, kHookIconSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (active) {
    p.setPen(QPen(QColor(0, 90, 200), 2));
    p.setBrush(QColor(210, 228, 255));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 4, 4);
  }
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(7, 17, 18, 11), 3, 3);
  // A factor of 100 leaves the colour as it is; 130 darkens a resting handset so that it stands
  // out from the base.
  p.setBrush(body.darker(lifted ? 100 : 130));
  if (lifted) {
    // Turns the handset about (16, 10) instead of the icon's corner.
    p.translate(16, 10);
    p.rotate(-25);
    p.translate(-16, -10);
  }
  p.drawPath(Handset(lifted ? 6 : 0));
  p.resetTransform();
  if (crossed) {
    p.setPen(QPen(QColor(200, 0, 0), 3));
    p.drawLine(6, 6, 26, 26);
  }
  return pm;
}

QPixmap KeyFace(char key) {
  QPixmap pm(kKeyWidth, kKeyHeight);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::TextAntialiasing);
  const char* letters = KeyLetters(key);
  QFont big = p.font();
  big.setBold(true);
  // With letters the character takes the top 15 of the 24 rows and the letters the 9 rows from 14
  // on; without them a larger character is centred on the whole key.
  big.setPixelSize(*letters ? 13 : 15);
  p.setFont(big);
  p.drawText(QRect(0, 0, kKeyWidth, *letters ? 15 : kKeyHeight), Qt::AlignCenter, QString(QChar(key)));
  if (*letters) {
    QFont small = p.font();
    small.setBold(false);
    small.setPixelSize(7);
    p.setFont(small);
    p.drawText(QRect(0, 14, kKeyWidth, 9), Qt::AlignCenter, letters);
  }
  return pm;
}

}  // namespace

QPixmap PhonePicture(int number) {
  switch (number) {
    case kAppIcon: return HookPicture(QColor(40, 40, 40), false, false, false);
    case 102: return HookPicture(QColor(150, 150, 150), false, true, false);
    case 103: return HookPicture(QColor(30, 160, 60), true, false, false);
    case 104: return HookPicture(QColor(40, 40, 40), false, false, false);
    // 105, 106 and 107 are 103, 102 and 104 with the frame, so the two groups do not run in the
    // same order.
    case 105: return HookPicture(QColor(30, 160, 60), true, false, true);
    case 106: return HookPicture(QColor(150, 150, 150), false, true, true);
    case 107: return HookPicture(QColor(40, 40, 40), false, false, true);
    default: break;
  }
  for (const KeypadKey& k : kKeypad)
    if (k.picture == number) return KeyFace(k.key);
  return {};
}
