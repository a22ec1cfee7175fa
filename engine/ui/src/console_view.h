// The console window (class PYMBOX): paints the engine's cell buffer with
// its attributes and hands its keys to the engine window.
#pragma once
#include <QFont>
#include <QWidget>

#include "console_palette.h"

class QPainter;
struct ConsoleCell;

class ConsoleView : public QWidget {
  Q_OBJECT
 public:
  explicit ConsoleView(QWidget* parent = nullptr);
  // Font face, size in points, italic, weight (0 normal, 700 bold) and text
  // colour; stores them in [PymBox] and resizes the window to 80 x 25 cells.
  void set_console_font(const QString& face, int points, bool italic, int weight, Rgb text);
  void set_background(Rgb back);
  QSize cell_size() const { return {cellWidth_, lineHeight_}; }
  QRect cell_rect(int row, int col) const;
  const ConsolePalette& console_palette() const { return palette_; }
  // Where the caret is drawn; empty while the cursor is hidden.
  QRect caret_rect() const;
  static constexpr int kCaretWidth = 2;
  // Repaints the rows the writers changed since the last call.
  void refresh_changed_rows();
  void set_close_enabled(bool on) { closeEnabled_ = on; }
  bool close_enabled() const { return closeEnabled_; }

 signals:
  void closeRequested();
  void doubleClicked();
  void rightClicked(QPoint globalPos);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void post_key(QKeyEvent* e, bool down);
  void paint_caret(QPainter& p, const ConsoleCell* cells);
  QFont font_;
  ConsolePalette palette_;
  int cellWidth_ = 8, lineHeight_ = 16;
  bool closeEnabled_ = true;
};
