// The console window paints the cell buffer: every pixel of a cell has the
// foreground or background colour of the cell's attribute, blanks only the
// background, other characters some foreground.
#include <QImage>
#include <QTest>
#include <algorithm>
#include <set>

#include "console_view.h"
#include "engine/console.h"
#include "engine/console_builtins.h"
#include "engine/keyboard.h"
#include "engine/monitor.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "ui_fixture.h"

namespace {

// Puts known texts into the console's cell buffer, grabs an image of the view and compares its
// pixels with the colours that the view's own palette gives for each attribute. Further tests
// follow the dirty row bits, the path of a key to the engine's queue and the caret of a field
// editor. The console is shared through console(), so the painting tests clear or allocate it
// before the view draws. The last one frees the buffer and allocates it again before it ends.
struct Text {
  int row, col;
  const char16_t* text;
  std::uint8_t attr;
};
// Runs begin and end with blanks so no glyph reaches a cell of another colour.
const Text kTexts[] = {
    {0, 0, u" QEL console ", 0x07},  {1, 2, u" warning ", 0x0E},   {2, 2, u" error ", 0x4F},
    {3, 10, u" blue box ", 0x1F},    {5, 0, u" 0123456789 ", 0x2A}, {7, 40, u" @#$%&*()[]{} ", 0x5E},
    {9, 69, u" right edge", 0x3C},   {23, 0, u" last output row ", 0x70}, {24, 70, u" bottom ", 0x6B},
};

// qRgb sets the alpha byte to 255, which is why pixels are combined with 0xFF000000 before they
// are compared with this result.
QRgb rgb(Rgb c) { return qRgb(c.r, c.g, c.b); }

class ConsoleViewTest : public UiTest {};

TEST_F(ConsoleViewTest, PaintedGridMatchesTheCellBuffer) {
  // All six colour numbers of the section are given, and the three of the foreground differ, so
  // swapped channels would show. Attribute 0x07 is the one checked against them below.
  start_engine("[GUI]\nStopIfNoTasks=0\n[PymBox]\nFontRed=200\nFontGreen=190\nFontBlue=180\nBkRed=0\nBkGreen=0\nBkBlue=40\n");
  console().clear();
  // The expected colours are read back from the buffer later, so a text that was refused would
  // leave matching blanks and go unnoticed without this check.
  for (const Text& t : kTexts) ASSERT_TRUE(console().put(t.row, t.col, t.text, t.attr));
  ConsoleView view;
  QImage img = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(img.width(), 80 * view.cell_size().width());
  ASSERT_EQ(img.height(), 25 * view.cell_size().height());
  const ConsolePalette& pal = view.console_palette();
  EXPECT_EQ(pal.foreground(0x07), (Rgb{200, 190, 180}));
  EXPECT_EQ(pal.background(0x07), (Rgb{0, 0, 40}));
  auto cells = console().cells();
  int failures = 0;
  // Both loops end after five bad cells; a wrong palette would otherwise report up to 2000 of
  // them.
  for (int row = 0; row < 25 && failures < 5; ++row)
    for (int col = 0; col < 80 && failures < 5; ++col) {
      // The cells lie row after row, 80 to a row: row 3, column 10 is index 250.
      ConsoleCell c = cells[static_cast<std::size_t>(row * 80 + col)];
      QRgb fg = rgb(pal.foreground(c.attr)), bg = rgb(pal.background(c.attr));
      QRect r = view.cell_rect(row, col);
      std::set<QRgb> seen;
      // bottom() and right() of a QRect are the last pixels inside it, hence <= here and in
      // all_pixels.
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) seen.insert(img.pixel(x, y) | 0xFF000000u);
      bool onlyOwn = std::all_of(seen.begin(), seen.end(), [&](QRgb p) { return p == fg || p == bg; });
      // A blank must show exactly one colour, the background. Another character needs at least one
      // foreground pixel but may fill its cell completely.
      bool ok = onlyOwn && (c.ch == u' ' ? seen.size() == 1 && seen.count(bg) : seen.count(fg) > 0);
      if (!ok) {
        ++failures;
        ADD_FAILURE() << "cell " << row << "," << col << " char " << int(c.ch) << " attr " << int(c.attr)
                      << " colours " << seen.size();
      }
    }
}

TEST_F(ConsoleViewTest, ChangedRowsAreTakenOnce) {
  // Empties the mask of rows changed earlier, so that the next call reports those of put() alone.
  console().take_dirty_rows();
  // Three characters from column 78 run past column 79: 'c' lands on row 4, so bits 3 and 4 are
  // set, 8 + 16 = 24.
  console().put(3, 78, u"abc", 7);
  EXPECT_EQ(console().take_dirty_rows(), (1u << 3) | (1u << 4));
  EXPECT_EQ(console().take_dirty_rows(), 0u);
  console().write_line(u"x", 7);
  EXPECT_NE(console().take_dirty_rows(), 0u);
}

// Keys typed into the window reach the engine's key queue as key messages.
TEST_F(ConsoleViewTest, KeysGoToTheEngineWindow) {
  start_engine();
  ASSERT_TRUE(BiKbOnPymStart());
  ConsoleView view;
  // Only the growth is compared, so keys already in the queue do not matter. Each click is a press
  // and a release but adds one entry.
  int before = kb_queue_size();
  QTest::keyClick(&view, Qt::Key_A);
  QTest::keyClick(&view, Qt::Key_Right);
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(kb_queue_size(), before + 2);
  BiKbOnPymStop();
}

// Stops at the first pixel of another colour. An empty rectangle gives true, so callers must pass
// one that has pixels and lies within the image.
bool all_pixels(const QImage& img, QRect r, QRgb colour) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((img.pixel(x, y) | 0xFF000000u) != colour) return false;
  return true;
}

// The caret shows while a field is edited, follows its cursor and goes when
// the edit ends; once the buffer is freed nothing but the background is drawn.
TEST_F(ConsoleViewTest, CaretFollowsTheFieldEditorAndTheStopLeavesTheBackground) {
  start_engine();
  console().allocate();
  ConsoleView view;
  const QSize cell = view.cell_size();
  const QRgb fg = rgb(view.console_palette().foreground(0x07)), bg = rgb(view.console_palette().background(0x07));
  EXPECT_TRUE(view.caret_rect().isEmpty());
  FieldEditor editor;
  // The field starts at row 5, column 10 with three characters. The caret therefore goes 10, 11,
  // 12 with the arrow key, and End puts it behind the text at 10 + 3 = 13.
  editor.start(5, 10, 8, 0x07, u"abc");
  struct Step {
    std::uint16_t key;
    int col;   // the caret's column, -1 when hidden
  } const steps[] = {{0, 10}, {kKeyRight, 11}, {kKeyRight, 12}, {kKeyEnd, 13}, {kKeyEnter, -1}};
  for (const Step& st : steps) {
    // Key 0 stands for no key: the first step looks at the caret as start() left it.
    if (st.key) editor.key(st.key);
    QImage img = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (st.col < 0) {
      EXPECT_TRUE(view.caret_rect().isEmpty());
      // Column 13 is where the caret stood before Enter, so a caret left painted there would be
      // found.
      EXPECT_FALSE(all_pixels(img, QRect(13 * cell.width(), 5 * cell.height(), 2, cell.height()), fg));
      continue;
    }
    // The caret is a bar at the left edge of its cell, as high as the cell.
    const QRect caret(st.col * cell.width(), 5 * cell.height(), ConsoleView::kCaretWidth, cell.height());
    EXPECT_EQ(view.caret_rect(), caret) << st.key;
    EXPECT_TRUE(all_pixels(img, caret, fg)) << st.key;
  }
  VidOnPymStop();
  // With the buffer freed, put() returns false. Had the text been kept, its attribute 0x4F would
  // break the check of the whole image below.
  EXPECT_FALSE(console().put(0, 0, u"gone", 0x4F));
  // Starting an edit without a buffer must not bring the caret back.
  editor.start(5, 10, 8, 0x07, u"abc");
  EXPECT_TRUE(view.caret_rect().isEmpty());
  QImage img = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(all_pixels(img, img.rect(), bg));
  console().allocate();
  EXPECT_TRUE(console().put(0, 0, u"back", 0x07));
}

}  // namespace
