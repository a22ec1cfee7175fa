// The console cell buffer.
#include "engine/console.h"

#include <utility>

namespace {

// Keeps the console as one block of cells, row after row, under a mutex. Changes mark the rows
// they touch, and take_dirty_rows hands the marks to the drawing side and clears them in one step.
// After release() there are no cells until the next allocate(): writes are then ignored and reads
// give default cells or empty text. Lines from write_line follow their own output position, apart
// from the cursor, and scroll within the output rows.
bool inside(int row, int col) { return row >= 0 && row < kConsoleRows && col >= 0 && col < kConsoleCols; }

}  // namespace

ConsoleBuffer& console() {
  static ConsoleBuffer c;
  return c;
}

ConsoleBuffer::ConsoleBuffer() : cells_(std::make_unique<Cells>()) {}

void ConsoleBuffer::allocate() {
  // Made before the lock is taken, so that other threads don't wait for this allocation.
  auto fresh = std::make_unique<Cells>();
  std::lock_guard<std::mutex> g(m_);
  cells_ = std::move(fresh);
  outRow_ = outCol_ = 0;
  cursor_ = ConsoleCursor{};
  mark_rows(0, kConsoleRows);
}

void ConsoleBuffer::release() {
  // Declared before the guard and so destroyed after it: the cells are freed once the mutex is
  // open again.
  std::unique_ptr<Cells> gone;
  std::lock_guard<std::mutex> g(m_);
  gone = std::move(cells_);
  cursor_.shown = false;
  mark_rows(0, kConsoleRows);
}

bool ConsoleBuffer::allocated() const {
  std::lock_guard<std::mutex> g(m_);
  return cells_ != nullptr;
}

void ConsoleBuffer::set_cursor(int row, int col) {
  if (!inside(row, col)) return;
  std::lock_guard<std::mutex> g(m_);
  // The row the cursor leaves needs redrawing as well, or its old caret would stay visible.
  mark_rows(cursor_.row, 1);
  cursor_.row = row;
  cursor_.col = col;
  mark_rows(row, 1);
}

void ConsoleBuffer::show_cursor(bool shown) {
  std::lock_guard<std::mutex> g(m_);
  cursor_.shown = shown && cells_;
  mark_rows(cursor_.row, 1);
}

ConsoleCursor ConsoleBuffer::cursor() const {
  std::lock_guard<std::mutex> g(m_);
  return cursor_;
}

bool ConsoleBuffer::put(int row, int col, std::u16string_view text, std::uint8_t attr) {
  if (!inside(row, col)) return false;
  std::size_t at = static_cast<std::size_t>(row * kConsoleCols + col);
  // Text may run on into the rows below, but text that would pass the last cell is refused whole.
  if (at + text.size() > kConsoleCells) return false;
  std::lock_guard<std::mutex> g(m_);
  if (!cells_) return false;
  // Rounds the end up to whole rows. With 80 columns, five characters from row 3, column 78 end at
  // 323; (323 + 79) / 80 is 5, less 3 marks two rows.
  mark_rows(row, static_cast<int>((at + text.size() + kConsoleCols - 1) / kConsoleCols) - row);
  for (char16_t c : text) (*cells_)[at++] = ConsoleCell{c, attr};
  return true;
}

void ConsoleBuffer::fill(int row, int col, int width, int height, char16_t ch, std::uint8_t attr) {
  if (!inside(row, col) || width <= 0 || height <= 0 || row + height > kConsoleRows || col + width > kConsoleCols)
    return;
  std::lock_guard<std::mutex> g(m_);
  if (!cells_) return;
  mark_rows(row, height);
  for (int r = row; r < row + height; ++r)
    for (int c = col; c < col + width; ++c) (*cells_)[static_cast<std::size_t>(r * kConsoleCols + c)] = ConsoleCell{ch, attr};
}

void ConsoleBuffer::scroll(int row, int col, int width, int height, int lines, std::uint8_t attr) {
  if (!inside(row, col) || width <= 0 || height <= 0 || row + height > kConsoleRows || col + width > kConsoleCols)
    return;
  std::lock_guard<std::mutex> g(m_);
  if (cells_) scroll_locked(row, col, width, height, lines, attr);
}

// The caller holds m_ and has checked cells_. Calling scroll() from write_line instead would lock
// the same mutex twice.
void ConsoleBuffer::scroll_locked(int row, int col, int width, int height, int lines, std::uint8_t attr) {
  mark_rows(row, height);
  int n = lines < 0 ? -lines : lines;
  // At full height no source row lies inside the area, so all of it turns blank.
  if (n > height) n = height;
  auto at = [&](int r, int c) -> ConsoleCell& { return (*cells_)[static_cast<std::size_t>(r * kConsoleCols + c)]; };
  for (int i = 0; i < height; ++i) {
    // Upward scrolling fills from the top and downward from the bottom, so each source row is read
    // before it is overwritten.
    int r = lines >= 0 ? row + i : row + height - 1 - i;   // destination row, in copy order
    int from = lines >= 0 ? r + n : r - n;
    bool keep = from >= row && from < row + height;
    for (int c = col; c < col + width; ++c) at(r, c) = keep ? at(from, c) : ConsoleCell{u' ', attr};
  }
}

void ConsoleBuffer::newline_locked(std::uint8_t attr) {
  outCol_ = 0;
  if (++outRow_ < kOutputRows) return;
  // The output stays on the last output row, and the rows above move up to make room.
  outRow_ = kOutputRows - 1;
  scroll_locked(0, 0, kConsoleCols, kOutputRows, 1, attr);
}

void ConsoleBuffer::write_line(std::u16string_view text, std::uint8_t attr) {
  std::lock_guard<std::mutex> g(m_);
  if (!cells_) return;
  for (char16_t c : text) {
    if (c == u'\n') {
      newline_locked(attr);
      continue;
    }
    // The wrap waits for the next character, so a line of exactly kConsoleCols characters is not
    // followed by an empty row.
    if (outCol_ >= kConsoleCols) newline_locked(attr);
    mark_rows(outRow_, 1);
    (*cells_)[static_cast<std::size_t>(outRow_ * kConsoleCols + outCol_++)] = ConsoleCell{c, attr};
  }
  newline_locked(attr);
}

void ConsoleBuffer::clear() {
  std::lock_guard<std::mutex> g(m_);
  if (!cells_) return;
  cells_->fill(ConsoleCell{});
  outRow_ = outCol_ = 0;
  mark_rows(0, kConsoleRows);
}

std::uint32_t ConsoleBuffer::take_dirty_rows() {
  std::lock_guard<std::mutex> g(m_);
  return std::exchange(dirty_, 0u);
}

ConsoleCell ConsoleBuffer::cell(int row, int col) const {
  if (!inside(row, col)) return ConsoleCell{};
  std::lock_guard<std::mutex> g(m_);
  return cells_ ? (*cells_)[static_cast<std::size_t>(row * kConsoleCols + col)] : ConsoleCell{};
}

// A copy made under one lock, so the picture can't mix states from before and after a write.
std::array<ConsoleCell, kConsoleCells> ConsoleBuffer::cells() const {
  std::lock_guard<std::mutex> g(m_);
  return cells_ ? *cells_ : Cells{};
}

std::u16string ConsoleBuffer::row_text(int row) const {
  std::u16string s;
  if (row < 0 || row >= kConsoleRows) return s;
  std::lock_guard<std::mutex> g(m_);
  if (!cells_) return s;
  for (int c = 0; c < kConsoleCols; ++c) s += (*cells_)[static_cast<std::size_t>(row * kConsoleCols + c)].ch;
  // For a blank row npos + 1 wraps to 0, which gives an empty text.
  return s.substr(0, s.find_last_not_of(u' ') + 1);
}
