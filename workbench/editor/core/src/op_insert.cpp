// Insertions, deletions and moves of text.
#include "editor/source_ops.h"

#include <algorithm>

namespace editor {

template <class Char>
CInsertOp<Char>::CInsertOp(int col, int line, View text) : m_col(col), m_line(line), m_text(text) {}

template <class Char>
void CInsertOp<Char>::SetEndPos(int col2, int line2) {
  m_bReplace = true;
  m_replaceEnd = {col2, line2};
}

template <class Char>
bool CInsertOp<Char>::Do(Doc* doc) {
  if (!DoInsert(doc)) return false;
  // Characters absorbed later were typed behind this insertion, so they are redone after it. If
  // they are refused, the insertion goes too.
  if (m_typedRun && !m_typedRun->Do(doc)) {
    UndoInsert(doc);
    return false;
  }
  return true;
}

template <class Char>
void CInsertOp<Char>::Undo(Doc* doc) {
  if (m_typedRun) m_typedRun->Undo(doc);
  UndoInsert(doc);
}

// Only an insertion marked as typed takes in more characters. The first one starts m_typedRun, and
// later ones are offered to that run, which applies its own joining rules.
template <class Char>
bool CInsertOp<Char>::Absorb(std::unique_ptr<CSourceOp<Char>>& next) {
  if (!m_bTyped) return false;
  if (m_typedRun) return m_typedRun->Absorb(next);
  auto* typed = dynamic_cast<CChInsertOp<Char>*>(next.get());
  if (!typed || !typed->Continues(m_typedChar, {m_col, m_line}, false)) return false;
  m_typedRun = std::move(next);
  return true;
}

template <class Char>
bool CInsertOp<Char>::DoInsert(Doc* doc) {
  // Undo compares the insertion's position with this old end of the document to find blanks and
  // lines that were added beyond it.
  m_origLastLine = doc->GetLineCount() - 1;
  m_origLastLen = doc->GetLineLength(m_origLastLine);
  if (m_bReplace && m_bFirst) {
    // The replaced range is what the document holds of it: a start in the
    // virtual space past a line's end inserts where the line ends, and a
    // range wholly in virtual space replaces nothing.
    const CSourcePos start = doc->ClampPos({m_col, m_line});
    m_replaceEnd = doc->ClampPos(m_replaceEnd);
    // If clamping leaves nothing between start and end, this becomes a plain insertion at the
    // unclamped position, which may still pad.
    m_bReplace = start < m_replaceEnd;
    if (m_bReplace) m_col = start.col, m_line = start.line;
  }
  if (m_bReplace) {
    m_replacedText = doc->GetText(m_col, m_line, m_replaceEnd.col, m_replaceEnd.line);
    m_bHasReplaced = true;
    doc->DeleteRange(m_col, m_line, m_replaceEnd.col, m_replaceEnd.line);
    this->Notify(doc, {kUpdDeleted, 0, 0, {}, {m_col, m_line}, m_replaceEnd});
  }
  const int countBefore = doc->GetLineCount();
  // Counts the blanks needed to reach the column on any line but the last: column 8 on a line of
  // length 5 gives 3. The last line is handled through m_origLastLen.
  m_nPadding = m_line < m_origLastLine ? std::max(m_col - doc->GetLineLength(m_line), 0) : 0;
  if (m_bFirst) {
    // The length is checked on the first run only; redo puts back text that has already fitted.
    if (!doc->CanInsertText(m_col, m_line, m_text)) {
      // The replaced range was deleted before the check, so a refusal has to put it back.
      if (m_bHasReplaced) {
        m_end = doc->InsertText(m_col, m_line, m_replacedText);
        m_bHasReplaced = false;
        m_replacedText = String();
        NotifyInsertion(doc, countBefore);
      }
      doc->m_nError = kErrLineTooLong;
      return false;
    }
    // Once inserted, the text lives in the document alone, and the op holds a copy again only
    // while it is undone.
    m_end = doc->InsertText(m_col, m_line, m_text);
    m_text = String();
    m_bFirst = false;
  } else {
    m_end = doc->InsertText(m_col, m_line, m_savedText);
    m_savedText = String();
  }
  NotifyInsertion(doc, countBefore);
  return true;
}

template <class Char>
void CInsertOp<Char>::UndoInsert(Doc* doc) {
  const int countBefore = doc->GetLineCount();
  // Redo needs the text, so it is read back from the document before it is deleted.
  m_savedText = doc->GetText(m_col, m_line, m_end.col, m_end.line);
  doc->DeleteRange(m_col, m_line, m_end.col, m_end.line);
  this->Notify(doc, {kUpdDeleted, 0, 0, {}, {m_col, m_line}, m_end});
  // Undo gives back the text as it was: the blanks that padded the line go
  // too (those of the last line go below).
  if (m_nPadding) {
    // The inserted text is already gone, so the padding is now the stretch just left of m_col.
    doc->DeleteRange(m_col - m_nPadding, m_line, m_col, m_line);
    this->Notify(doc, {kUpdDeleted, 0, 0, {}, {m_col - m_nPadding, m_line}, {m_col, m_line}});
  }
  int lastLine = m_line;
  if (m_bHasReplaced) {
    lastLine = doc->InsertText(m_col, m_line, m_replacedText).line;
    m_replacedText = String();
    // m_bReplace stays set, so redo reads and deletes the range again and sets this flag anew.
    m_bHasReplaced = false;
    this->Notify(doc, {kUpdInserted, 0, 0, {}, {m_col, m_line}, m_replaceEnd});
  }
  NotifyRemoval(doc, countBefore, lastLine);
  // Blanks that padded the document's last line or added lines after it go.
  if (m_origLastLine < m_line || (m_origLastLine == m_line && m_origLastLen < m_col)) {
    const int before = doc->GetLineCount();
    doc->DeleteRange(m_origLastLen, m_origLastLine, doc->GetLineLength(before - 1), before - 1);
    const int flags = kUpdDeleted | kUpdMoveCaret | kUpdLines | (doc->GetLineCount() != before ? kUpdLineCount : 0);
    this->Notify(doc, {flags, m_origLastLine, m_origLastLine + 1, {m_origLastLen, m_origLastLine},
                       {m_origLastLen, m_origLastLine}, {m_col, m_line}});
  }
}

// Puts back what m_savedText holds and renews m_end; this is how a deletion is undone.
template <class Char>
void CInsertOp<Char>::Reinsert(Doc* doc) {
  const int countBefore = doc->GetLineCount();
  m_end = doc->InsertText(m_col, m_line, m_savedText);
  m_savedText = String();
  NotifyInsertion(doc, countBefore);
}

template <class Char>
void CInsertOp<Char>::NotifyInsertion(Doc* doc, int countBefore) {
  const int flags = kUpdInserted | kUpdMoveCaret | kUpdLines | (doc->GetLineCount() != countBefore ? kUpdLineCount : 0);
  // The line after the insertion is included, since the new text may change the state it starts
  // in.
  const int last = doc->UpdateLineStates(m_line, m_end.line + 1);
  this->Notify(doc, {flags, m_line, last, m_end, {m_col, m_line}, m_end});
}

template <class Char>
void CInsertOp<Char>::NotifyRemoval(Doc* doc, int countBefore, int lastLine) {
  const int flags = kUpdMoveCaret | kUpdLines | (doc->GetLineCount() != countBefore ? kUpdLineCount : 0);
  const int last = doc->UpdateLineStates(m_line, lastLine + 1);
  this->Notify(doc, {flags, m_line, last, {m_col, m_line}, {}, {}});
}

// Reuses the insertion's fields the other way round: m_end is the end of the range to delete, and
// m_savedText holds the deleted text until undo.
template <class Char>
CDeleteOp<Char>::CDeleteOp(int col1, int line1, int col2, int line2) : CInsertOp<Char>(col1, line1) {
  this->m_end = {col2, line2};
}

// The range is taken as the document holds it, so that undoing puts back
// exactly what went (no blanks for a start past a line's end, no line break
// for an end past the last line's end).
template <class Char>
bool CDeleteOp<Char>::Do(Doc* doc) {
  // The range is clamped and put in order once; redo meets the same document and uses the stored
  // result.
  if (this->m_bFirst) {
    CSourcePos a = doc->ClampPos({this->m_col, this->m_line});
    CSourcePos b = doc->ClampPos(this->m_end);
    if (b < a) std::swap(a, b);
    this->m_col = a.col;
    this->m_line = a.line;
    this->m_end = b;
    this->m_bFirst = false;
  }
  const int col = this->m_col, line = this->m_line;
  const CSourcePos end = this->m_end;
  // Deleting across lines joins the start of the first with the rest of the last, which can exceed
  // the line limit. The test comes before any change, so a refusal leaves the text as it was.
  if (!doc->CanJoin(col, line, end.col, end.line)) {
    doc->m_nError = kErrLineTooLong;
    return false;
  }
  const int countBefore = doc->GetLineCount();
  this->m_savedText = doc->GetText(col, line, end.col, end.line);
  doc->DeleteRange(col, line, end.col, end.line);
  this->Notify(doc, {kUpdDeleted, 0, 0, {}, {col, line}, end});
  this->NotifyRemoval(doc, countBefore, line);
  return true;
}

template <class Char>
void CDeleteOp<Char>::Undo(Doc* doc) {
  this->Reinsert(doc);
}

template <class Char>
CMoveOp<Char>::CMoveOp(int col, int line, View text, std::unique_ptr<CSourceOp<Char>> doneSourceDelete)
    : CInsertOp<Char>(col, line, text), m_sourceDelete(std::move(doneSourceDelete)) {}

template <class Char>
bool CMoveOp<Char>::Do(Doc* doc) {
  // Must be read before the base class's Do, which clears m_bFirst.
  const bool first = this->m_bFirst;
  // The source was already deleted when this op was built, so only a redo deletes it here, ahead
  // of the insertion whose position counts without it.
  if (!first && m_sourceDelete && !m_sourceDelete->Do(doc)) return false;
  if (CInsertOp<Char>::Do(doc)) return true;
  // A refused first run also puts the source text back, so the failed move loses nothing.
  if (first && m_sourceDelete) m_sourceDelete->Undo(doc);
  return false;
}

template <class Char>
void CMoveOp<Char>::Undo(Doc* doc) {
  // The insertion goes first, since its position is valid only while the source text is absent.
  CInsertOp<Char>::Undo(doc);
  if (m_sourceDelete) m_sourceDelete->Undo(doc);
}

template class CInsertOp<char16_t>;
template class CInsertOp<char>;
template class CDeleteOp<char16_t>;
template class CDeleteOp<char>;
template class CMoveOp<char16_t>;
template class CMoveOp<char>;

}  // namespace editor
