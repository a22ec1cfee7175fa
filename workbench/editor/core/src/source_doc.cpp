// The document's defaults, the undo history (executed operations oldest
// first, the current node and the node that matches the file on disk), line
// states and the lexing of lines on demand.
#include "editor/source_doc.h"

#include <algorithm>

#include "editor/source_lex.h"
#include "editor/source_ops.h"

namespace editor {

template <class Char>
CSourceDoc<Char>::CSourceDoc() = default;

template <class Char>
CSourceDoc<Char>::~CSourceDoc() = default;

template <class Char>
CSourceLex<Char>* CSourceDoc<Char>::GetLexer() {
  static CSourceLex<Char> defaultLexer;
  return &defaultLexer;
}

template <class Char>
void CSourceDoc<Char>::InsertLines(int line, int count) {
  for (int i = 0; i < count; ++i) InsertLine(line + i);
}

template <class Char>
int CSourceDoc<Char>::GetLineState(int line, int) const {
  return static_cast<std::int16_t>(GetLineStateWord(line));
}

template <class Char>
std::uint16_t CSourceDoc<Char>::GetLineStateWord(int) const {
  return 0;
}

template <class Char>
void CSourceDoc<Char>::SetLineState(int line, int, int state) {
  SetLineStateWord(line, state);
}

template <class Char>
void CSourceDoc<Char>::SetLineStateWord(int, int) {}

template <class Char>
void CSourceDoc<Char>::Clear() {
  ClearUndo();
  StoreDeleteLines(0, GetLineCount());
  StoreInsertLines(0, 1);
}

template <class Char>
bool CSourceDoc<Char>::Execute(std::unique_ptr<Op> op) {
  m_nError = kErrNone;
  if (m_bReadOnly) {
    m_nError = kErrReadOnly;
    return false;
  }
  const bool ok = op->Do(this);
  if (ok && m_bUndoEnabled && !JoinCurrent(op)) AddOp(std::move(op));
  SetModified(true);
  return ok;
}

template <class Char>
bool CSourceDoc<Char>::ConfirmLongLines() {
  return false;
}

template <class Char>
bool CSourceDoc<Char>::IsLineMarked(int line) const {
  return line >= 0 && line < GetLineCount() && static_cast<std::int16_t>(GetLineStateWord(line)) < 0;
}

template <class Char>
void CSourceDoc<Char>::SetLineText(int line, View text) {
  Char* buffer = GetLineBuffer(line, int(text.size()));
  std::copy(text.begin(), text.end(), buffer);
  ReleaseLineBuffer(line, int(text.size()));
}

template <class Char>
CSourcePos CSourceDoc<Char>::ClampPos(CSourcePos pos) const {
  const int last = GetLineCount() - 1;
  if (pos.line > last) return {GetLineLength(last), last};
  pos.line = std::max(pos.line, 0);
  pos.col = std::clamp(pos.col, 0, GetLineLength(pos.line));
  return pos;
}

template <class Char>
void CSourceDoc<Char>::UpdateAllViews(CSourceDocObserver*, int, const CSourceUpdate*) {}

template <class Char>
bool CSourceDoc<Char>::IsModified() const {
  return false;
}

template <class Char>
void CSourceDoc<Char>::SetModified(bool) {}

template <class Char>
void CSourceDoc<Char>::StoreInsertLines(int line, int count) {
  if (count <= 0) return;
  InsertLines(line, count);
  InvalidateLineStates(line);
}

template <class Char>
void CSourceDoc<Char>::StoreDeleteLines(int first, int count) {
  if (count <= 0) return;
  DeleteLines(first, count);
  if (first < m_nLexedLines) m_nLexedLines = std::max(first, m_nLexedLines - count);
}

template <class Char>
void CSourceDoc<Char>::InvalidateLineStates(int fromLine) {
  m_nLexedLines = std::min(m_nLexedLines, std::max(fromLine, 0));
}

// One line lexed for its end state; true when the stored state changed.
template <class Char>
static bool LexLine(CSourceDoc<Char>* doc, CSourceLex<Char>* lexer, int line) {
  lexer->BeginLine(doc, line, kModeNoKeywords);
  int start = 0, len = 0;
  while (lexer->NextToken(start, len) != kTokEnd) {
  }
  return lexer->EndLine();
}

template <class Char>
void CSourceDoc<Char>::EnsureLineStates(int line) {
  CSourceLex<Char>* lexer = GetLexer();
  const int upto = std::min(line, GetLineCount());
  if (!lexer) {
    m_nLexedLines = std::max(m_nLexedLines, upto);
    return;
  }
  while (m_nLexedLines < upto) {
    LexLine(this, lexer, m_nLexedLines);
    ++m_nLexedLines;
  }
}

// Lines at or past the lexed mark were never drawn with their present
// states; they are lexed when they are first needed, so the walk stops
// there and reports everything below as possibly changed.
template <class Char>
int CSourceDoc<Char>::UpdateLineStates(int first, int last) {
  CSourceLex<Char>* lexer = GetLexer();
  if (!lexer) return first;
  const int count = GetLineCount();
  const int limit = std::min(count, m_nLexedLines);
  int i = std::max(first, 0);
  for (; i < limit; ++i) {
    const bool changed = LexLine(this, lexer, i);
    if (!changed && i >= last) return i;
  }
  return count;
}

template <class Char>
int CSourceDoc<Char>::UpdateLineState(int line) {
  return UpdateLineStates(line, line);
}

template <class Char>
void CSourceDoc<Char>::AddOp(std::unique_ptr<Op> op) {
  while (int(m_undoList.size()) > m_nDone) {
    if (m_undoList.back().get() == m_savedNode) m_savedUnreachable = true;
    m_undoList.pop_back();
  }
  m_undoList.push_back(std::move(op));
  ++m_nDone;
  while (int(m_undoList.size()) > m_nUndoLimit) DropOldest();
}

// The last operation takes the new one into itself when nothing was undone
// since and the file was not loaded or saved at it (that state stays as it was).
template <class Char>
bool CSourceDoc<Char>::JoinCurrent(std::unique_ptr<Op>& op) {
  if (m_nDone == 0 || m_nDone != int(m_undoList.size()) || CurrentNode() == m_savedNode) return false;
  return m_undoList.back()->Absorb(op);
}

// Once the oldest operation goes, neither its node nor the state before it
// (the null position) can be reached again.
template <class Char>
void CSourceDoc<Char>::DropOldest() {
  const Op* oldest = m_undoList.front().get();
  if (m_savedNode == oldest || m_savedNode == nullptr) m_savedUnreachable = true;
  m_undoList.pop_front();
  --m_nDone;
}

template <class Char>
void CSourceDoc<Char>::Undo() {
  if (!CanUndo()) return;
  m_undoList[m_nDone - 1]->Undo(this);
  --m_nDone;
  SetModifiedFromHistory();
}

template <class Char>
void CSourceDoc<Char>::Redo() {
  if (!CanRedo()) return;
  ++m_nDone;
  m_undoList[m_nDone - 1]->Do(this);
  SetModifiedFromHistory();
}

template <class Char>
void CSourceDoc<Char>::ClearUndo() {
  m_undoList.clear();
  m_nDone = 0;
  m_savedNode = nullptr;
  m_savedUnreachable = false;
}

template <class Char>
void CSourceDoc<Char>::MarkSaved() {
  m_savedNode = CurrentNode();
  m_savedUnreachable = false;
}

template <class Char>
void CSourceDoc<Char>::SetModifiedFromHistory() {
  SetModified(m_savedUnreachable || CurrentNode() != m_savedNode);
}

// The other members are instantiated beside their definitions.
template class CSourceDoc<char16_t>;
template class CSourceDoc<char>;

}  // namespace editor
