// The console: 25 rows of 80 cells, each a UTF-16 character and a text
// attribute. It lives in memory whether or not a window shows it; a window
// paints from it under the same lock.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

constexpr int kConsoleRows = 25, kConsoleCols = 80, kConsoleCells = kConsoleRows * kConsoleCols;
constexpr int kOutputRows = 24;   // rows the running output and the cursor use
constexpr std::uint8_t kAttrNormal = 0x07, kAttrError = 0x4F;

struct ConsoleCell {
  char16_t ch = u' ';
  std::uint8_t attr = kAttrNormal;
};

// The console's cursor: where the window shows its caret while shown.
struct ConsoleCursor {
  int row = 0, col = 0;
  bool shown = false;
};

class ConsoleBuffer {
 public:
  ConsoleBuffer();
  // A fresh buffer of blanks at start; after release every write is ignored
  // and the cells read as blanks until the next allocation.
  void allocate();
  void release();
  bool allocated() const;
  // Writes from a cell on without wrapping; false (nothing written) when the
  // text would pass the last cell.
  bool put(int row, int col, std::u16string_view text, std::uint8_t attr);
  void fill(int row, int col, int width, int height, char16_t ch, std::uint8_t attr);
  // Positive lines scroll up, negative down; the freed rows get spaces.
  void scroll(int row, int col, int width, int height, int lines, std::uint8_t attr);
  // Running output: wraps at the width, scrolls rows 0 .. 23, ends with a newline.
  void write_line(std::u16string_view text, std::uint8_t attr);
  void clear();
  ConsoleCell cell(int row, int col) const;
  std::array<ConsoleCell, kConsoleCells> cells() const;   // all cells at one moment
  std::u16string row_text(int row) const;   // the row's characters, trailing spaces removed
  std::mutex& lock() { return m_; }
  void set_cursor(int row, int col);   // ignored outside the screen
  void show_cursor(bool shown);
  ConsoleCursor cursor() const;
  // Rows changed since the last call, bit n for row n; a window repaints them.
  std::uint32_t take_dirty_rows();

 private:
  void newline_locked(std::uint8_t attr);
  void scroll_locked(int row, int col, int width, int height, int lines, std::uint8_t attr);
  void mark_rows(int first, int count) { dirty_ |= ((1u << count) - 1u) << first; }
  using Cells = std::array<ConsoleCell, kConsoleCells>;
  mutable std::mutex m_;
  std::unique_ptr<Cells> cells_;
  ConsoleCursor cursor_;
  int outRow_ = 0, outCol_ = 0;
  std::uint32_t dirty_ = 0;
};

// The engine's one console.
ConsoleBuffer& console();
