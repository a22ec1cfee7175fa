// One typed character, inserted or overwriting.
#include "editor/source_ops.h"
#include "editor/text_units.h"

namespace editor {

template <class Char>
CChInsertOp<Char>::CChInsertOp(int col, int line, Char ch, bool overwrite)
    : m_col(col), m_line(line), m_ch(ch), m_bOverwrite(overwrite) {}

// The run's characters in order; a refused one takes back those before it.
template <class Char>
bool CChInsertOp<Char>::Do(Doc* doc) {
  if (!DoOne(doc)) return false;
  for (std::size_t i = 0; i < m_following.size(); ++i) {
    if (m_following[i]->DoOne(doc)) continue;
    while (i-- > 0) m_following[i]->UndoOne(doc);
    // This op's own character was done first, so it is taken back last, after the followers in
    // reverse order.
    UndoOne(doc);
    return false;
  }
  return true;
}

template <class Char>
void CChInsertOp<Char>::Undo(Doc* doc) {
  for (auto it = m_following.rbegin(); it != m_following.rend(); ++it) (*it)->UndoOne(doc);
  UndoOne(doc);
}

// On success the run owns the new op and 'next' is empty. On refusal 'next' is untouched, so the
// caller can still store it as a step of its own.
template <class Char>
bool CChInsertOp<Char>::Absorb(std::unique_ptr<CSourceOp<Char>>& next) {
  auto* typed = dynamic_cast<CChInsertOp*>(next.get());
  // The new character is tested against the newest one of the run, since that is where typing goes
  // on.
  const CChInsertOp& last = m_following.empty() ? *this : *m_following.back();
  if (!typed || !last.ContinuedBy(*typed)) return false;
  next.release();
  m_following.push_back(std::unique_ptr<CChInsertOp>(typed));
  return true;
}

// A word character continues a word, a blank any character of the line; a
// character that had to pad the line starts a step of its own.
template <class Char>
bool CChInsertOp<Char>::Continues(Char previous, CSourcePos at, bool overwrite) const {
  // After a character at column 4, only one at column 5 of the same line, typed in the same mode,
  // can join.
  if (m_fallback || m_line != at.line || m_col != at.col + 1 || m_bOverwrite != overwrite) return false;
  if (previous == Char(kLF) || m_ch == Char(kLF)) return false;
  // Typing "ab cd" gives two steps, "ab " and "cd": the blank joins the word before it, but 'c'
  // does not join a blank.
  return IsWordUnit(m_ch) ? IsWordUnit(previous) : IsBlankUnit(m_ch);
}

template <class Char>
bool CChInsertOp<Char>::DoOne(Doc* doc) {
  // Once the fallback exists, redo must go through it, because it holds the text and padding that
  // its undo needs.
  if (m_fallback) return m_fallback->Do(doc);
  // The direct path needs an existing line that reaches the column; anything further out has to be
  // padded first.
  if (m_line < doc->GetLineCount() && doc->GetLineLength(m_line) >= m_col) {
    if (m_ch == Char(kLF)) {
      doc->InsertChar(m_col, m_line, m_ch, false);
      // Both halves of the split line need new states, and the line after them may start in a
      // different state.
      doc->UpdateLineStates(m_line, m_line + 2);
      this->Notify(doc, {kUpdInserted | kUpdMoveCaret | kUpdLines | kUpdLineCount, m_line, doc->GetLineCount() - 1,
                         {0, m_line + 1}, {m_col, m_line}, {0, m_line + 1}});
      return true;
    }
    if (!doc->CanInsertChar(m_col, m_line, m_bOverwrite)) {
      doc->m_nError = kErrLineTooLong;
      return false;
    }
    // Overwriting at the line's end replaces nothing: it is an insertion.
    m_bReplaced = m_bOverwrite && m_col < doc->GetLineLength(m_line);
    // The character that was overwritten is kept for undo, which reads it only when m_bReplaced is
    // set.
    m_old = doc->InsertChar(m_col, m_line, m_ch, m_bReplaced);
    const int last = doc->UpdateLineState(m_line);
    if (m_bReplaced) {
      this->Notify(doc, {kUpdMoveCaret | kUpdLines, m_line, last, {m_col + 1, m_line}, {}, {}});
    } else {
      this->Notify(doc, {kUpdInserted | kUpdMoveCaret | kUpdLines, m_line, last, {m_col + 1, m_line},
                         {m_col, m_line}, {m_col + 1, m_line}});
    }
    return true;
  }
  // The position lies past the line's end or past the last line, so a general insertion does the
  // padding and remembers how to remove it.
  m_fallback = std::make_unique<CInsertOp<Char>>(m_col, m_line, std::basic_string_view<Char>(&m_ch, 1));
  return m_fallback->Do(doc);
}

template <class Char>
void CChInsertOp<Char>::UndoOne(Doc* doc) {
  if (m_fallback) {
    m_fallback->Undo(doc);
    return;
  }
  if (m_bReplaced) {
    // Writing the old character in replace mode keeps the line's length, so nothing to its right
    // moves.
    doc->InsertChar(m_col, m_line, m_old, true);
    const int last = doc->UpdateLineState(m_line);
    this->Notify(doc, {kUpdMoveCaret | kUpdLines, m_line, last, {m_col, m_line}, {}, {}});
    this->Notify(doc, {kUpdMoveCaret | kUpdLines | kUpdLineCount, m_line, last, {m_col, m_line}, {}, {}});
    return;
  }
  // A line break ends at column 0 of the next line, so deleting up to there joins the two lines
  // again.
  const CSourcePos end = m_ch == Char(kLF) ? CSourcePos{0, m_line + 1} : CSourcePos{m_col + 1, m_line};
  doc->DeleteRange(m_col, m_line, end.col, end.line);
  const int last = doc->UpdateLineState(m_line);
  this->Notify(doc, {kUpdDeleted | kUpdMoveCaret | kUpdLines | kUpdLineCount, m_line, last, {m_col, m_line},
                     {m_col, m_line}, end});
}

template class CChInsertOp<char16_t>;
template class CChInsertOp<char>;

}  // namespace editor
