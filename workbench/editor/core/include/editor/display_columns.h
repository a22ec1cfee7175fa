// Display columns: a tab reaches to the next multiple of the tab size, every
// other unit takes one column, and so do the units of the virtual space past
// a line's end.
#pragma once
#include <string_view>

namespace editor {

// The display column of text column 'col'.
template <class Char>
int DisplayCol(std::basic_string_view<Char> line, int col, int tabSize);
// The text column under display column 'displayCol' (a column inside a tab
// gives the tab); past the line's end its length plus the columns remaining.
template <class Char>
int TextCol(std::basic_string_view<Char> line, int displayCol, int tabSize);
// The display column after the tab that starts at display column 'x'.
inline int NextTabStop(int x, int tabSize) { return tabSize > 0 ? (x / tabSize + 1) * tabSize : x + 1; }

}  // namespace editor
