// The edit primitives and their line-length checks: characters, texts,
// ranges and the text between two positions.
#include <algorithm>

#include "editor/source_doc.h"
#include "editor/text_units.h"

namespace editor {

// An overwrite needs just a column under the limit, since the line then ends at the later of its
// old end and col + 1. An insertion lengthens the line, so the line must also be below the limit:
// with a limit of 5, column 4 of a 5-unit line can be overwritten but not inserted into. Lines
// past the end are refused here, although InsertChar itself would add them.
template <class Char>
bool CSourceDoc<Char>::CanInsertChar(int col, int line, bool overwrite) const {
  if (line >= GetLineCount() || col >= m_nMaxLineLen) return false;
  return overwrite || GetLineLength(line) < m_nMaxLineLen;
}

// Returns the unit that was overwritten, or 0 when nothing was replaced. A line feed splits the
// line when inserting; when overwriting it changes nothing and just reports the unit at the
// position.
template <class Char>
Char CSourceDoc<Char>::InsertChar(int col, int line, Char ch, bool overwrite) {
  const int count = GetLineCount();
  if (ch == Char(kLF)) {
    if (overwrite) return line < count && col < GetLineLength(line) ? GetLine(line)[col] : Char(0);
    // At column 0 an empty line put above does the whole split, so no text has to move.
    if (col == 0) {
      StoreInsertLines(line, 1);
      return 0;
    }
    StoreInsertLines(line + 1, 1);
    const int len = GetLineLength(line);
    if (col < len) {
      // The tail is copied out before either line changes; only then is the upper line cut at col.
      const String rest(GetLine(line) + col, GetLine(line) + len);
      SetLineText(line + 1, rest);
      ReleaseLineBuffer(line, col);
    }
    return 0;
  }
  if (line >= count) StoreInsertLines(count, line + 1 - count);
  const int len = GetLineLength(line);
  if (col < len && overwrite) {
    Char* buffer = GetLineBuffer(line, len);
    const Char old = buffer[col];
    buffer[col] = ch;
    ReleaseLineBuffer(line, len);
    return old;
  }
  // Past the end of the text the gap becomes blanks: length 3 and col 6 give length 7, with blanks
  // at 3 to 5. Inside the text, col 1 gives length 4 and units 1 and 2 move up by one.
  const int newLen = std::max(len, col) + 1;
  Char* buffer = GetLineBuffer(line, newLen);
  if (col < len) {
    std::copy_backward(buffer + col, buffer + len, buffer + len + 1);
  } else {
    std::fill(buffer + len, buffer + col, Char(kBlank));
  }
  buffer[col] = ch;
  ReleaseLineBuffer(line, newLen);
  return 0;
}

// Measures the lines InsertText would produce. The first starts at col even if the line is
// shorter, because the gap is padded, and the text after col counts towards the last piece. With
// col 4, a 7-unit line and "abc", a break, "de", the lengths are 7 and 5.
template <class Char>
bool CSourceDoc<Char>::CanInsertText(int col, int line, View text) const {
  if (col >= m_nMaxLineLen) return false;
  const int len = line < GetLineCount() ? GetLineLength(line) : 0;
  const std::size_t rest = col < len ? std::size_t(len - col) : 0;
  const std::size_t limit = std::size_t(m_nMaxLineLen);
  CLinePieces<Char> pieces(text);
  View piece;
  bool broken = false;
  std::size_t lineLen = std::size_t(col);
  while (pieces.Next(piece, broken)) {
    lineLen += piece.size();
    if (!broken) lineLen += rest;
    if (lineLen > limit) return false;
    lineLen = 0;
  }
  return true;
}

// Returns the position just after the inserted text, before the old tail. Inserting "X", a break
// and "Y" at column 3 of "abcdef" leaves "abcX" and "Ydef" and returns column 1 of the second
// line.
template <class Char>
CSourcePos CSourceDoc<Char>::InsertText(int col, int line, View text) {
  const int count = GetLineCount();
  if (line >= count) StoreInsertLines(count, line + 1 - count);
  const int len = GetLineLength(line);
  String rest;
  if (col < len) rest.assign(GetLine(line) + col, GetLine(line) + len);
  // The new lines are opened in one step, so the count must agree with the broken pieces the walk
  // below yields.
  const int breaks = int(CountBreaks(text));
  StoreInsertLines(line + 1, breaks);

  CLinePieces<Char> pieces(text);
  View piece;
  bool broken = false;
  int current = line;
  int endCol = 0;
  while (pieces.Next(piece, broken)) {
    const int head = current == line ? col : 0;
    const int tail = broken ? 0 : int(rest.size());
    // Old text is kept up to here; blanks fill from it to head. On the added lines both are 0 and
    // nothing is filled.
    const int oldLen = current == line ? std::min(len, col) : 0;
    Char* buffer = GetLineBuffer(current, head + int(piece.size()) + tail);
    std::fill(buffer + oldLen, buffer + head, Char(kBlank));
    std::copy(piece.begin(), piece.end(), buffer + head);
    endCol = head + int(piece.size());
    if (!broken) std::copy(rest.begin(), rest.end(), buffer + endCol);
    ReleaseLineBuffer(current, head + int(piece.size()) + tail);
    if (broken) ++current;
  }
  return {endCol, current};
}

// Gives the length of the line left after the range is cut out: a head of 4 and a second line of 9
// cut at 6 make 4 + 3 = 7. Lines past the end count as empty.
template <class Char>
bool CSourceDoc<Char>::CanJoin(int col1, int line1, int col2, int line2) const {
  const int count = GetLineCount();
  const int head = line1 < count ? std::min(col1, GetLineLength(line1)) : 0;
  const int tail = line2 < count ? std::max(GetLineLength(line2) - std::max(col2, 0), 0) : 0;
  return head + tail <= m_nMaxLineLen;
}

template <class Char>
void CSourceDoc<Char>::DeleteRange(int col1, int line1, int col2, int line2) {
  CSourcePos a = ClampPos({col1, line1});
  CSourcePos b = ClampPos({col2, line2});
  if (a == b) return;
  if (b < a) std::swap(a, b);
  const View first = LineText(a.line);
  const View last = LineText(b.line);
  // Built in its own string before the store changes, because first and last are views of the
  // document's lines.
  String joined;
  joined.reserve(std::size_t(a.col) + last.size() - std::size_t(b.col));
  joined.append(first.substr(0, std::size_t(a.col)));
  joined.append(last.substr(std::size_t(b.col)));
  if (a.line == b.line) {
    SetLineText(a.line, joined);
  } else if (m_nJoinMode & 1) {
    SetLineText(a.line, joined);
    StoreDeleteLines(a.line + 1, b.line - a.line);
  } else {
    SetLineText(b.line, joined);
    StoreDeleteLines(a.line, b.line - a.line);
  }
}

// Lines are joined with CR LF. A col2 beyond the last line's length asks for its break too: on a
// 5-unit line, 5 ends at the text and 6 adds CR LF.
template <class Char>
typename CSourceDoc<Char>::String CSourceDoc<Char>::GetText(int col1, int line1, int col2, int line2) const {
  String text;
  const int count = GetLineCount();
  if (line1 >= count || line2 < line1) return text;
  // An end below the document becomes the end of the last line, which adds no final break.
  if (line2 >= count) {
    line2 = count - 1;
    col2 = GetLineLength(line2);
  }
  std::size_t size = 0;
  for (int i = line1; i <= line2; ++i) size += std::size_t(GetLineLength(i)) + 2;
  text.reserve(size);
  for (int i = line1; i <= line2; ++i) {
    const View line = LineText(i);
    const std::size_t len = line.size();
    const std::size_t from = i == line1 ? std::min(std::size_t(std::max(col1, 0)), len) : 0;
    const std::size_t to = i == line2 ? std::min(std::size_t(std::max(col2, 0)), len) : len;
    if (to > from) text.append(line.substr(from, to - from));
    if (i < line2 || std::size_t(std::max(col2, 0)) > len) {
      text.push_back(Char(kCR));
      text.push_back(Char(kLF));
    }
  }
  return text;
}

#define EDITOR_DOC_EDIT(Char)                                                         \
  template bool CSourceDoc<Char>::CanInsertChar(int, int, bool) const;                \
  template Char CSourceDoc<Char>::InsertChar(int, int, Char, bool);                   \
  template bool CSourceDoc<Char>::CanInsertText(int, int, View) const;                \
  template CSourcePos CSourceDoc<Char>::InsertText(int, int, View);                   \
  template bool CSourceDoc<Char>::CanJoin(int, int, int, int) const;                  \
  template void CSourceDoc<Char>::DeleteRange(int, int, int, int);                    \
  template CSourceDoc<Char>::String CSourceDoc<Char>::GetText(int, int, int, int) const;
EDITOR_DOC_EDIT(char16_t)
EDITOR_DOC_EDIT(char)

}  // namespace editor
