/*
 * Maps between a character index and a display column, where a tab reaches to the next tab stop
 * and places past the line's end count one column each.
 */
#include "editor/display_columns.h"

#include "editor/text_units.h"

namespace editor {

template <class Char>
int DisplayCol(std::basic_string_view<Char> line, int col, int tabSize) {
  int x = 0;
  const int len = int(line.size());
  for (int i = 0; i < col; ++i) x = i < len && line[std::size_t(i)] == Char(kTab) ? NextTabStop(x, tabSize) : x + 1;
  return x;
}

template <class Char>
int TextCol(std::basic_string_view<Char> line, int displayCol, int tabSize) {
  int x = 0;
  const int len = int(line.size());
  for (int i = 0; i < len; ++i) {
    const int next = line[std::size_t(i)] == Char(kTab) ? NextTabStop(x, tabSize) : x + 1;
    // A column inside a tab gives the tab's own index.
    if (displayCol < next) return i;
    x = next;
  }
  // For "ab" and display column 5 this gives 2 + (5 - 2) = 5.
  return len + (displayCol - x);
}

template int DisplayCol<char16_t>(std::u16string_view, int, int);
template int DisplayCol<char>(std::string_view, int, int);
template int TextCol<char16_t>(std::u16string_view, int, int);
template int TextCol<char>(std::string_view, int, int);

}  // namespace editor
