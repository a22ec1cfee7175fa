// Console window painting and input.
#include "console_view.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "engine/console.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "key_map.h"
#include "platform/window.h"
#include "settings/settings.h"

namespace {

// Paints the engine's console buffer as a grid of equal cells and posts key strokes to the monitor
// window as Windows key messages. The font fixes the cell size, on which the window size, the
// repaint areas and the caret all depend. Changed rows are only marked for repainting; paintEvent
// then reads the cells from the buffer. Close requests and mouse clicks leave as signals for the
// owner to act on.
constexpr UINT kKeyDown = 0x0100, kKeyUp = 0x0101, kSysKeyDown = 0x0104, kSysKeyUp = 0x0105;

QColor colour(Rgb c) { return QColor(c.r, c.g, c.b); }

// The pixel height of a point size, rounded half away from zero.
int pixel_height(int points) {
  QScreen* s = QGuiApplication::primaryScreen();
  double dpi = s ? s->logicalDotsPerInchY() : 96.0;
  // 12 points at 96 dpi give 16 pixels; the minimum of 1 keeps the size valid for Qt.
  return std::max(1, static_cast<int>(std::lround(points * dpi / 72.0)));
}

QFont console_font(const QString& face, int points, bool italic, int weight) {
  QFont f(face);
  f.setPixelSize(pixel_height(points));
  f.setItalic(italic);
  // Zero or less means normal weight; other values are held to the 1 to 1000 that Qt accepts.
  f.setWeight(weight > 0 ? QFont::Weight(std::clamp(weight, 1, 1000)) : QFont::Normal);
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  f.setStyleStrategy(QFont::NoAntialias);
  // QFontInfo describes the font really found, which may be a substitute for the face asked for.
  if (QFontInfo(f).fixedPitch()) return f;
  // A grid needs equal advances: without the face, the system's fixed font.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPixelSize(f.pixelSize());
  fixed.setItalic(italic);
  fixed.setWeight(f.weight());
  fixed.setStyleStrategy(QFont::NoAntialias);
  return fixed;
}

void store_font(const QString& face, int points, bool italic, int weight, Rgb text) {
  using namespace setting_row;
  // The face is written only when it differs; the other values are set each time.
  if (QString::fromStdString(setting_string(PymBox_Font)) != face)
    setting_set_string(PymBox_Font, face.toStdString());
  setting_set_int(PymBox_FontSize, points);
  setting_set_bool(PymBox_FontItalic, italic);
  setting_set_int(PymBox_FontWeight, weight);
  setting_set_int(PymBox_FontRed, text.r);
  setting_set_int(PymBox_FontGreen, text.g);
  setting_set_int(PymBox_FontBlue, text.b);
}

}  // namespace

ConsoleView::ConsoleView(QWidget* parent) : QWidget(parent), palette_(palette_from_settings()) {
  // Qt no longer clears the background, so paintEvent must cover the whole invalid rectangle
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setCursor(Qt::ArrowCursor);
  using namespace setting_row;
  // Needs palette_ filled already: the text colour is passed from it and the background is carried
  // over from it.
  set_console_font(QString::fromStdString(setting_string(PymBox_Font)), setting_int(PymBox_FontSize),
                   setting_bool(PymBox_FontItalic), setting_int(PymBox_FontWeight), palette_.text());
  // No one asked for this write: the log tells of a failure, no box.
  log_settings_write_failure();
}

void ConsoleView::set_console_font(const QString& face, int points, bool italic, int weight, Rgb text) {
  font_ = console_font(face, points, italic, weight);
  palette_ = ConsolePalette(text, palette_.back());
  store_font(face, points, italic, weight, text);
  QFontMetrics m(font_);
  // One letter is enough to measure, as the font has equal advances. Both sizes are at least 1
  // because paintEvent divides by them.
  cellWidth_ = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
  lineHeight_ = std::max(1, m.height() + std::max(0, m.leading()));
  setFixedSize(kConsoleCols * cellWidth_, kConsoleRows * lineHeight_);
  update();
}

// Changes only this view's palette; unlike set_console_font, it stores nothing in the settings.
void ConsoleView::set_background(Rgb back) {
  palette_ = ConsolePalette(palette_.text(), back);
  update();
}

QRect ConsoleView::cell_rect(int row, int col) const {
  return {col * cellWidth_, row * lineHeight_, cellWidth_, lineHeight_};
}

void ConsoleView::refresh_changed_rows() {
  // Bit r stands for row r, so a mask of 5 repaints rows 0 and 2. The 32-bit mask limits the
  // console to 32 rows.
  std::uint32_t rows = console().take_dirty_rows();
  for (int r = 0; r < kConsoleRows; ++r)
    if (rows & (1u << r)) update(0, r * lineHeight_, width(), lineHeight_);
}

// Rows and columns touching the invalid rectangle, one more on each side;
// each run of equal attribute gets its background once.
void ConsoleView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setFont(font_);
  const QRect r = e->rect();
  const int row0 = std::max(0, r.top() / lineHeight_ - 1), row1 = std::min(kConsoleRows - 1, r.bottom() / lineHeight_ + 1);
  const int col0 = std::max(0, r.left() / cellWidth_ - 1), col1 = std::min(kConsoleCols - 1, r.right() / cellWidth_ + 1);
  // Comes before the check below, so that the window is still cleared when there is no buffer to
  // read.
  p.fillRect(r, colour(palette_.back()));
  if (!console().allocated()) return;   // the buffer is gone after the stop
  const auto cells = console().cells();
  const int ascent = QFontMetrics(font_).ascent();
  for (int row = row0; row <= row1; ++row) {
    for (int col = col0; col <= col1;) {
      const std::uint8_t attr = cells[static_cast<std::size_t>(row * kConsoleCols + col)].attr;
      // The first cell always matches its own attribute, so end moves at least one column and the
      // outer loop cannot stall.
      int end = col;
      while (end <= col1 && cells[static_cast<std::size_t>(row * kConsoleCols + end)].attr == attr) ++end;
      p.fillRect(QRect(col * cellWidth_, row * lineHeight_, (end - col) * cellWidth_, lineHeight_),
                 colour(palette_.background(attr)));
      p.setPen(colour(palette_.foreground(attr)));
      for (int c = col; c < end; ++c) {
        char16_t ch = cells[static_cast<std::size_t>(row * kConsoleCols + c)].ch;
        // Blanks and control codes need no drawing, since the run's background is already there.
        if (ch > u' ') p.drawText(c * cellWidth_, row * lineHeight_ + ascent, QString(QChar(ch)));
      }
      col = end;
    }
  }
  // Drawn last, or the cell's background would cover it.
  paint_caret(p, cells.data());
}

// A caret two pixels wide and one line high in the cell's text colour.
void ConsoleView::paint_caret(QPainter& p, const ConsoleCell* cells) {
  const ConsoleCursor c = console().cursor();
  if (!c.shown) return;
  const std::uint8_t attr = cells[c.row * kConsoleCols + c.col].attr;
  p.fillRect(QRect(c.col * cellWidth_, c.row * lineHeight_, kCaretWidth, lineHeight_), colour(palette_.foreground(attr)));
}

// Same geometry as paint_caret; empty when the caret is hidden or the buffer is gone.
QRect ConsoleView::caret_rect() const {
  const ConsoleCursor c = console().cursor();
  if (!c.shown || !console().allocated()) return {};
  return {c.col * cellWidth_, c.row * lineHeight_, kCaretWidth, lineHeight_};
}

void ConsoleView::post_key(QKeyEvent* e, bool down) {
  VirtualKey k = virtual_key(e->key(), e->nativeScanCode());
  // Keys without a virtual key code are dropped.
  if (!k.vk) return;
  // With Alt held the key goes out as a system key message, as Windows does it.
  bool sys = e->modifiers() & Qt::AltModifier;
  UINT msg = down ? (sys ? kSysKeyDown : kKeyDown) : (sys ? kSysKeyUp : kKeyUp);
  if (HWND w = monitor_window()) PostMessage(w, msg, k.vk, k.keyData);
}

void ConsoleView::keyPressEvent(QKeyEvent* e) { post_key(e, true); }
void ConsoleView::keyReleaseEvent(QKeyEvent* e) {
  // Qt reports a held key as repeated release and press pairs. Dropping the repeated releases
  // leaves several key-downs and one key-up, as Windows sends them.
  if (!e->isAutoRepeat()) post_key(e, false);
}

// The window stays: closing asks to stop the engine.
void ConsoleView::closeEvent(QCloseEvent* e) {
  e->ignore();
  // The engine's own request to close comes through here too, by way of close(), and is likewise
  // ignored while closing is disabled.
  if (closeEnabled_) emit closeRequested();
}

void ConsoleView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit doubleClicked();
}

void ConsoleView::mousePressEvent(QMouseEvent* e) {
  // The position is in screen coordinates, not relative to this widget.
  if (e->button() == Qt::RightButton) emit rightClicked(e->globalPosition().toPoint());
}
