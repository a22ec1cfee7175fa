// Column blocks: inserting lines of text one below the other at one display
// column, and deleting the display columns between two positions.
#include <algorithm>

#include "editor/display_columns.h"
#include "editor/source_ops.h"
#include "editor/text_units.h"

namespace editor {

namespace {

// A line past the document's end counts as empty, so there a display column and a text column are
// the same number.
template <class Char>
std::basic_string_view<Char> LineOf(const CSourceDoc<Char>* doc, int line) {
  return line < doc->GetLineCount() ? doc->LineText(line) : std::basic_string_view<Char>();
}

}  // namespace

template <class Char>
CColInsertOp<Char>::CColInsertOp(int tabSize, int col, int line, View text)
    : m_col(col), m_line(line), m_text(text), m_nTabSize(tabSize) {}

template <class Char>
void CColInsertOp<Char>::SetEndPos(int col2, int line2) {
  m_bReplace = true;
  m_replaceEnd = {col2, line2};
}

// Each piece of the text goes to its own line at the display column of the
// start. A last piece without a line break goes in too.
template <class Char>
bool CColInsertOp<Char>::Do(Doc* doc) {
  // The ops built by the first run keep their own positions and texts, so redo only replays them
  // in order.
  if (!m_bFirst) {
    for (auto& op : m_ops) op->Do(doc);
    return true;
  }
  // The column is measured once, before any insertion changes the first line, and then holds for
  // all lines of the block.
  const int display = DisplayCol(LineOf(doc, m_line), m_col, m_nTabSize);
  CLinePieces<Char> pieces(m_text);
  View piece;
  bool broken = false;
  int line = m_line;
  while (pieces.Next(piece, broken)) {
    // Text that ends in a line break leaves an empty last piece, which must not touch one more
    // line.
    if (!broken && piece.empty()) break;
    // On a line too short for the column the result lies past its end, and the insertion pads:
    // display column 5 on "ab" gives text column 5, so three blanks are added.
    auto op = std::make_unique<CInsertOp<Char>>(TextCol(LineOf(doc, line), display, m_nTabSize), line, piece);
    // Only the first line's insertion takes over the range to replace; the others insert without
    // deleting.
    if (line == m_line && m_bReplace) op->SetEndPos(m_replaceEnd.col, m_replaceEnd.line);
    if (!op->Do(doc)) {
      Undo(doc);
      m_ops.clear();
      return false;
    }
    m_ops.push_back(std::move(op));
    ++line;
  }
  m_text.clear();
  m_bFirst = false;
  return true;
}

template <class Char>
void CColInsertOp<Char>::Undo(Doc* doc) {
  for (auto it = m_ops.rbegin(); it != m_ops.rend(); ++it) (*it)->Undo(doc);
}

template <class Char>
CColMoveOp<Char>::CColMoveOp(int tabSize, int col, int line, View text, std::unique_ptr<CSourceOp<Char>> doneSourceDelete)
    : CColInsertOp<Char>(tabSize, col, line, text), m_sourceDelete(std::move(doneSourceDelete)) {}

template <class Char>
bool CColMoveOp<Char>::Do(Doc* doc) {
  // When the flag is set, the source is already gone from the document and must not be deleted
  // twice. It is cleared here, so each later run deletes the source again before inserting.
  const bool first = m_bSourceDone;
  m_bSourceDone = false;
  if (!first && m_sourceDelete && !m_sourceDelete->Do(doc)) return false;
  if (CColInsertOp<Char>::Do(doc)) return true;
  if (first && m_sourceDelete) m_sourceDelete->Undo(doc);
  return false;
}

template <class Char>
void CColMoveOp<Char>::Undo(Doc* doc) {
  // The inserted block goes first, because its positions belong to the document without the source
  // text.
  CColInsertOp<Char>::Undo(doc);
  if (m_sourceDelete) m_sourceDelete->Undo(doc);
}

template <class Char>
CColDeleteOp<Char>::CColDeleteOp(int tabSize, int col1, int line1, int col2, int line2)
    : m_start{col1, line1}, m_end{col2, line2}, m_nTabSize(tabSize) {}

template <class Char>
bool CColDeleteOp<Char>::Do(Doc* doc) {
  if (!m_bFirst) {
    for (auto& op : m_ops) op->Do(doc);
    return true;
  }
  // The two corners may come in either order, and each is measured on its own line. With a = 8 and
  // b = 3 the block spans display columns 3 to 8.
  const int a = DisplayCol(LineOf(doc, m_start.line), m_start.col, m_nTabSize);
  const int b = DisplayCol(LineOf(doc, m_end.line), m_end.col, m_nTabSize);
  const int left = std::min(a, b), right = std::max(a, b);
  const int last = std::min(std::max(m_start.line, m_end.line), doc->GetLineCount() - 1);
  for (int i = last; i >= std::min(m_start.line, m_end.line); --i) {
    const auto text = doc->LineText(i);
    const int len = int(text.size());
    const int c1 = TextCol(text, left, m_nTabSize);
    // The line ends at or before the left edge, so it has nothing to delete.
    if (len <= c1) continue;
    // The right edge is cut to the line's length. For "abcd" with edges 2 and 6, c1 is 2 and c2 is
    // min(6, 4) = 4, so "cd" goes.
    const int c2 = std::min(TextCol(text, right, m_nTabSize), len);
    auto op = std::make_unique<CDeleteOp<Char>>(c1, i, c2, i);
    if (!op->Do(doc)) {
      Undo(doc);
      m_ops.clear();
      return false;
    }
    m_ops.push_back(std::move(op));
  }
  // Set only after every line succeeded; a refused run leaves it true and starts afresh next time.
  m_bFirst = false;
  return true;
}

template <class Char>
void CColDeleteOp<Char>::Undo(Doc* doc) {
  for (auto it = m_ops.rbegin(); it != m_ops.rend(); ++it) (*it)->Undo(doc);
}

template class CColInsertOp<char16_t>;
template class CColInsertOp<char>;
template class CColMoveOp<char16_t>;
template class CColMoveOp<char>;
template class CColDeleteOp<char16_t>;
template class CColDeleteOp<char>;

}  // namespace editor
