// The view's caret, selection, words, visibility and the handling of the
// document's change records.
#include "editor/source_view.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "editor/display_columns.h"
#include "editor/source_lex.h"
#include "editor/text_units.h"
#include "editor/token_info.h"
#include "platform/text.h"

namespace editor {

// One object for the views of both character types: a tab size or option set through one view
// holds for them all.
CSourceViewSettings& ViewSettings() {
  static CSourceViewSettings settings;
  return settings;
}

namespace {

// The 8-bit build tells each caret placement to the program's status line.
std::function<void(const std::string&)>& StatusHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

// Replaces the former hook; an empty function turns the reports off.
void SetCaretStatusHook(std::function<void(const std::string&)> hook) { StatusHook() = std::move(hook); }

template <class Char>
CSourceView<Char>::CSourceView() = default;

template <class Char>
CSourceView<Char>::~CSourceView() = default;

// Sizes below 1 are stored as 1. Neither this nor SetOption() repaints, so the caller has to
// refresh the views.
template <class Char>
void CSourceView<Char>::SetTabSize(int size) {
  ViewSettings().tabSize = std::max(size, 1);
}

template <class Char>
void CSourceView<Char>::SetOption(int mask, bool on) {
  int& options = ViewSettings().options;
  options = on ? options | mask : options & ~mask;
}

template <class Char>
bool CSourceView<Char>::IsOption(int mask) const {
  return (ViewSettings().options & mask) != 0;
}

template <class Char>
int CSourceView<Char>::LastLine() const {
  const Doc* doc = GetSourceDoc();
  return doc ? doc->GetLineCount() - 1 : 0;
}

template <class Char>
void CSourceView<Char>::SetCaretPos(int col, int line) {
  // Only the line is held to the document. The column may lie past the line's end, so code that
  // indexes the text must check it first.
  m_caret = {std::max(col, 0), std::clamp(line, 0, LastLine())};
  if constexpr (sizeof(Char) == 1) {
    if (StatusHook()) StatusHook()(plat::Format("Ln %ld Col %d", long(m_caret.line + 1), m_caret.col + 1));
  }
}

// The common path for caret moves. With Shift held or a mouse selection under way, the selection
// stretches from m_anchor to the new place; otherwise it is dropped and the anchor follows the
// caret. Moving back exactly onto the anchor also drops it, since the range would be empty.
template <class Char>
void CSourceView<Char>::MoveCaret(int col, int line, bool noExtend) {
  SetCaretPos(col, line);
  const bool extend = ((m_modifiers & Qt::ShiftModifier) || m_bSelecting) && m_caret != m_anchor && !noExtend;
  if (extend) {
    ExtendSelection(m_caret.col, m_caret.line);
  } else {
    // Must come before m_selStart changes, because ClearSelection() repaints the rows of the old
    // range.
    if (HasSelection()) ClearSelection();
    m_anchor = m_selStart = m_caret;
  }
  EnsureCaretVisible();
  PlaceCaret();
}

template <class Char>
typename CSourceView<Char>::Doc* CSourceView<Char>::GetSourceDoc() const {
  // The base has no document, so methods that read one test for null first.
  return nullptr;
}

template <class Char>
CSourcePos CSourceView<Char>::GetScrollPos() const {
  return {};
}

template <class Char>
void CSourceView<Char>::ScrollTo(int, int) {}

template <class Char>
int CSourceView<Char>::GetTabSize() const {
  return ViewSettings().tabSize;
}

template <class Char>
int CSourceView<Char>::DisplayCol(int col, int line) const {
  const Doc* doc = GetSourceDoc();
  // A line past the end is measured as empty text instead of being read.
  const View text = doc && line < doc->GetLineCount() ? doc->LineText(line) : View();
  return editor::DisplayCol(text, col, GetTabSize());
}

template <class Char>
int CSourceView<Char>::TextCol(int displayCol, int line) const {
  const Doc* doc = GetSourceDoc();
  const View text = doc && line < doc->GetLineCount() ? doc->LineText(line) : View();
  return editor::TextCol(text, displayCol, GetTabSize());
}

template <class Char>
int CSourceView<Char>::MarginWidth() const {
  return IsOption(kOptMargin) ? m_nGutterChars * m_nCharWidth : 0;
}

template <class Char>
bool CSourceView<Char>::IsInMargin(QPoint point) const {
  if (!IsOption(kOptMargin)) return false;
  // A margin that is not fixed scrolls away with the text: at scroll column 3 with cells 8 wide,
  // its left edge is at -24.
  const int left = IsOption(kOptFixedMargin) ? 0 : -GetScrollPos().col * m_nCharWidth;
  return point.x() >= left && point.x() < left + MarginWidth();
}

template <class Char>
QPoint CSourceView<Char>::PosToPoint(CSourcePos pos) const {
  const CSourcePos scroll = GetScrollPos();
  return {MarginWidth() + (DisplayCol(pos.col, pos.line) - scroll.col) * m_nCharWidth,
          (pos.line - scroll.line) * m_nLineHeight};
}

// The inverse of PosToPoint(). The line is not capped at the last one: a point below the text
// keeps its own line number, while its column is measured on the last line.
template <class Char>
CSourcePos CSourceView<Char>::PointToPos(QPoint point, bool round) const {
  const CSourcePos scroll = GetScrollPos();
  // Half a cell more picks the nearer cell edge: with no margin and cells 8 wide, x = 13 gives
  // column 1 plain and 2 rounded.
  const int x = point.x() - MarginWidth() + (round ? m_nCharWidth / 2 : 0);
  // Plain division rounds towards zero and would put -1 in cell 0; this gives -1, so a point just
  // above or left of the text counts as the cell before.
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const int line = std::max(floorDiv(point.y(), m_nLineHeight) + scroll.line, 0);
  const int display = std::max(floorDiv(x, m_nCharWidth) + scroll.col, 0);
  return {TextCol(display, std::min(line, LastLine())), line};
}

// Scrolls only when the caret is outside the visible cells, and then a little further than needed,
// so that the next few steps do not scroll again.
template <class Char>
void CSourceView<Char>::EnsureCaretVisible() {
  const QSize size = ClientSize();
  // Before the window has a size and the font is measured, the divisions below would have no valid
  // divisor.
  if (size.isEmpty() || m_nCharWidth <= 0 || m_nLineHeight <= 0) return;
  const CSourcePos scroll = GetScrollPos();
  const int textCols = std::max((size.width() - MarginWidth()) / m_nCharWidth, 1);
  const int display = DisplayCol(m_caret.col, m_caret.line);
  int col = scroll.col;
  if (display == 0) {
    col = 0;
  } else if (display < scroll.col) {
    // Shows up to five columns more: scrolled to 40 with the caret at 38, the view goes to 35;
    // with the caret at 20, it goes to 20.
    col = std::min(scroll.col - 5, display);
  } else if (display - scroll.col > textCols - 1) {
    // With 80 columns in view and the caret at display column 80, the view goes to 5 and the caret
    // sits in cell 75.
    col = display - (textCols - 5);
  }
  const int rows = std::max(size.height() / m_nLineHeight, 1);
  int line = scroll.line;
  if (m_caret.line < scroll.line) {
    line = m_caret.line;
  } else if (m_caret.line >= scroll.line + rows) {
    line = std::min(m_caret.line - rows + 2, m_caret.line);
  }
  col = std::max(col, 0);
  line = std::max(line, 0);
  if (col != scroll.col || line != scroll.line) ScrollTo(col, line);
}

template <class Char>
void CSourceView<Char>::ExtendSelection(int col, int line) {
  // With no selection m_selEnd is kNoPos, so the old range is taken as empty at m_selStart.
  const CSourcePos oldStart = m_selStart, oldEnd = HasSelection() ? m_selEnd : m_selStart;
  const CSourcePos p{col, line};
  m_selStart = std::min(p, m_anchor);
  m_selEnd = std::max(p, m_anchor);
  // Moving one corner of a column block can change every row in it, so all rows of the old and new
  // blocks are repainted.
  if (m_bColumnSel) {
    InvalidateRows(std::min(oldStart.line, m_selStart.line), std::max(oldEnd.line, m_selEnd.line));
    return;
  }
  if (m_selStart != oldStart)
    InvalidateRows(std::min(oldStart.line, m_selStart.line), std::max(oldStart.line, m_selStart.line));
  if (m_selEnd != oldEnd) InvalidateRows(std::min(oldEnd.line, m_selEnd.line), std::max(oldEnd.line, m_selEnd.line));
}

template <class Char>
void CSourceView<Char>::ClearSelection() {
  if (HasSelection()) InvalidateRows(m_selStart.line, m_selEnd.line);
  // kNoPos in m_selEnd is what marks the selection as absent; m_selStart keeps its value.
  m_selEnd = kNoPos;
  m_bColumnSel = false;
}

// Anchors at 'start' and puts the caret at 'end', which may come before it. ClearSelection() has
// to run first, since it repaints the old rows and resets the column flag.
template <class Char>
void CSourceView<Char>::SetSelection(CSourcePos start, CSourcePos end, bool column) {
  ClearSelection();
  m_bColumnSel = column;
  m_anchor = start;
  SetCaretPos(end.col, end.line);
  // Taken from m_caret, not 'end', because SetCaretPos() may have moved it into the document.
  m_selStart = std::min(start, m_caret);
  m_selEnd = std::max(start, m_caret);
  if (m_selStart == m_selEnd) m_selEnd = kNoPos;
  InvalidateRows(m_selStart.line, std::max(m_selStart.line, m_selEnd.line));
  EnsureCaretVisible();
  PlaceCaret();
}

template <class Char>
void CSourceView<Char>::SelectAll() {
  const int last = LastLine();
  const Doc* doc = GetSourceDoc();
  SetSelection({0, 0}, {doc ? doc->GetLineLength(last) : 0, last}, false);
}

template <class Char>
void CSourceView<Char>::SelectLines(int first, int end) {
  const Doc* doc = GetSourceDoc();
  if (!doc) return;
  const CSourcePos to = end > LastLine() ? CSourcePos{doc->GetLineLength(LastLine()), LastLine()} : CSourcePos{0, end};
  SetSelection({0, first}, to, false);
}

template <class Char>
bool CSourceView<Char>::IsInSelection(CSourcePos pos) const {
  if (!HasSelection()) return false;
  if (!m_bColumnSel) return m_selStart <= pos && pos < m_selEnd;
  if (pos.line < m_selStart.line || pos.line > m_selEnd.line) return false;
  // Columns are compared as displayed, since tabs give the same text column a different place on
  // each row. The corners may lie in either order; the right edge is exclusive.
  const int a = DisplayCol(m_selStart.col, m_selStart.line), b = DisplayCol(m_selEnd.col, m_selEnd.line);
  const int d = DisplayCol(pos.col, pos.line);
  return d >= std::min(a, b) && d < std::max(a, b);
}

template <class Char>
bool CSourceView<Char>::IsWordChar(Char ch) const {
  return IsWordUnit(ch);
}

// Skips blanks to the left, then one run of word characters or one run of other non-blanks. In
// "foo(bar", with '(' not a word character, the caret goes from 7 to 4, then 3, then 0. At column
// 0 it moves to the end of the line before.
template <class Char>
void CSourceView<Char>::WordLeft() {
  const Doc* doc = GetSourceDoc();
  if (!doc) return;
  const View text = doc->LineText(m_caret.line);
  int col = std::min(m_caret.col, int(text.size()));
  if (col == 0) {
    if (m_caret.line > 0) MoveCaret(doc->GetLineLength(m_caret.line - 1), m_caret.line - 1, false);
    return;
  }
  while (col > 0 && IsBlankUnit(text[std::size_t(col - 1)])) --col;
  if (col > 0) {
    const bool word = IsWordChar(text[std::size_t(col - 1)]);
    while (col > 0 && !IsBlankUnit(text[std::size_t(col - 1)]) && IsWordChar(text[std::size_t(col - 1)]) == word) --col;
  }
  MoveCaret(col, m_caret.line, false);
}

// Passes the rest of the current run and the blanks after it: in "ab  cd" column 0 leads to 4.
// From the line's end it goes to the first non-blank of the next line, and on the last line it
// stays.
template <class Char>
void CSourceView<Char>::WordRight() {
  const Doc* doc = GetSourceDoc();
  if (!doc) return;
  const View text = doc->LineText(m_caret.line);
  const int len = int(text.size());
  int col = m_caret.col;
  if (col >= len) {
    if (m_caret.line >= LastLine()) return;
    const View next = doc->LineText(m_caret.line + 1);
    int first = 0;
    while (first < int(next.size()) && IsBlankUnit(next[std::size_t(first)])) ++first;
    MoveCaret(first, m_caret.line + 1, false);
    return;
  }
  if (!IsBlankUnit(text[std::size_t(col)])) {
    const bool word = IsWordChar(text[std::size_t(col)]);
    while (col < len && !IsBlankUnit(text[std::size_t(col)]) && IsWordChar(text[std::size_t(col)]) == word) ++col;
  }
  while (col < len && IsBlankUnit(text[std::size_t(col)])) ++col;
  MoveCaret(col, m_caret.line, false);
}

// A character that is not a word character is selected alone; at or past the line's end nothing
// happens. In "int foo;" a caret at 5 selects 4 to 7.
template <class Char>
void CSourceView<Char>::SelectWord() {
  const Doc* doc = GetSourceDoc();
  if (!doc) return;
  const View text = doc->LineText(m_caret.line);
  const int len = int(text.size());
  if (m_caret.col >= len) return;
  int start = m_caret.col, end = m_caret.col + 1;
  if (IsWordChar(text[std::size_t(start)])) {
    while (start > 0 && IsWordChar(text[std::size_t(start - 1)])) --start;
    while (end < len && IsWordChar(text[std::size_t(end)])) ++end;
  }
  // Kept because SetSelection() moves the caret to the word's end, and the hook is given the place
  // before that.
  const int caretCol = m_caret.col;
  SetSelection({start, m_caret.line}, {end, m_caret.line}, false);
  OnWordDoubleClicked(m_caret.line, text, caretCol, end - start);
}

template <class Char>
void CSourceView<Char>::OnWordDoubleClicked(int, View, int, int) {}

template <class Char>
typename CSourceView<Char>::String CSourceView<Char>::GetColumnText() const {
  String out;
  const Doc* doc = GetSourceDoc();
  if (!doc || !HasSelection()) return out;
  const int a = DisplayCol(m_selStart.col, m_selStart.line), b = DisplayCol(m_selEnd.col, m_selEnd.line);
  const int left = std::min(a, b), right = std::max(a, b);
  for (int line = m_selStart.line; line <= m_selEnd.line && line < doc->GetLineCount(); ++line) {
    const View text = doc->LineText(line);
    const int len = int(text.size());
    // The block's edges are turned into text columns line by line, because tabs differ. A line too
    // short for the block adds only its line break, so the number of rows is kept.
    const int c1 = std::min(TextCol(left, line), len), c2 = std::min(TextCol(right, line), len);
    if (c2 > c1) out.append(text.substr(std::size_t(c1), std::size_t(c2 - c1)));
    out.push_back(Char(kCR));
    out.push_back(Char(kLF));
  }
  return out;
}

template <class Char>
typename CSourceView<Char>::String CSourceView<Char>::GetSelectedText() const {
  const Doc* doc = GetSourceDoc();
  if (!doc || !HasSelection()) return {};
  if (m_bColumnSel) return GetColumnText();
  return doc->GetText(m_selStart.col, m_selStart.line, m_selEnd.col, m_selEnd.line);
}

template <class Char>
typename CSourceView<Char>::String CSourceView<Char>::GetIndent(int line) const {
  const Doc* doc = GetSourceDoc();
  String indent;
  if (!doc || line >= doc->GetLineCount()) return indent;
  const View text = doc->LineText(line);
  std::size_t n = 0;
  while (n < text.size() && IsBlankUnit(text[n])) ++n;
  if (!IsOption(kOptTabBlanks)) return String(text.substr(0, n));
  // Spaces of the same displayed width: with tab size 4, a tab and two blanks become six spaces.
  return String(std::size_t(editor::DisplayCol(text, int(n), GetTabSize())), Char(kBlank));
}

// Keeps a view that did not make the edit on the same text. The focused or editing view returns at
// once, as its caret follows kUpdMoveCaret in OnUpdate().
template <class Char>
void CSourceView<Char>::TrackEdit(bool inserted, const CSourcePos& start, const CSourcePos& end) {
  if (m_bHasFocus || m_bOwnEdit) return;
  auto track = [&](CSourcePos p) { return inserted ? TrackInsertion(p, start, end) : TrackDeletion(p, start, end); };
  const CSourcePos scroll = GetScrollPos();
  // Three lines inserted above the view move its top from 10 to 13, so the shown text stays still.
  // The cap is for deletions that leave fewer lines.
  const int top = std::min(track({0, scroll.line}).line, LastLine());
  if (top != scroll.line) ScrollTo(scroll.col, top);
  m_caret = track(m_caret);
  m_anchor = track(m_anchor);
  if (!HasSelection()) return;
  const CSourcePos s = track(m_selStart), e = track(m_selEnd);
  // The edit swallowed the whole selection. m_selStart and m_selEnd still hold the old range here,
  // which ClearSelection() repaints.
  if (s == e) {
    ClearSelection();
  } else if (s != m_selStart || e != m_selEnd) {
    m_selStart = s;
    m_selEnd = e;
    InvalidateAll();
  }
}

// Applies one change record; several flags may be set, and their order counts. The scroll bars
// learn the new line count before any step that may scroll.
template <class Char>
void CSourceView<Char>::OnUpdate(const CSourceUpdate& update) {
  const int flags = update.flags;
  if (flags & kUpdLineCount) UpdateScrollBars();
  // When the line count changed, the rows below have shifted too, so -1 is passed in place of the
  // last line.
  if (flags & kUpdLines) InvalidateRows(update.firstLine, (flags & kUpdLineCount) ? -1 : update.lastLine);
  if (flags & kUpdShowEnd) {
    InvalidateAll();
    ScrollTo(GetScrollPos().col, LastLine());
  }
  if (flags & kUpdSelectRange) SetSelection(update.caret, update.rangeEnd, false);
  // The caret is moved without extending, so that a Shift key held during the edit does not select
  // text.
  if ((flags & kUpdMoveCaret) && (m_bHasFocus || m_bOwnEdit)) MoveCaret(update.caret.col, update.caret.line, true);
  if (flags & kUpdAll) InvalidateAll();
  if (flags & kUpdInserted) TrackEdit(true, update.rangeStart, update.rangeEnd);
  if (flags & kUpdDeleted) TrackEdit(false, update.rangeStart, update.rangeEnd);
}

// Without a hint or a record nothing is known about the change, so the whole layout is worked out
// again and repainted.
template <class Char>
void CSourceView<Char>::OnDocUpdate(CSourceDocObserver*, int hint, const CSourceUpdate* update) {
  if (hint && update) {
    OnUpdate(*update);
    return;
  }
  RecalcLayout();
  InvalidateAll();
}

template <class Char>
void CSourceView<Char>::OnSetFocus() {
  // Set before PlaceCaret(), and also what makes the view follow caret moves instead of
  // TrackEdit().
  m_bHasFocus = true;
  PlaceCaret();
}

template <class Char>
void CSourceView<Char>::OnKillFocus() {
  m_bHasFocus = false;
  PlaceCaret();
}

// The moves go through MoveCaret() with extending allowed, so Shift selects along the way. Other
// command numbers are ignored.
template <class Char>
void CSourceView<Char>::DoCommand(int command) {
  const Doc* doc = GetSourceDoc();
  if (!doc) return;
  switch (command) {
    case kCmdLineStart: MoveCaret(0, m_caret.line, false); break;
    case kCmdDocStart: MoveCaret(0, 0, false); break;
    case kCmdLineEnd: MoveCaret(doc->GetLineLength(m_caret.line), m_caret.line, false); break;
    case kCmdDocEnd: MoveCaret(doc->GetLineLength(LastLine()), LastLine(), false); break;
    case kCmdCutText: Cut(); break;
    case kCmdPasteText: Paste(); break;
    case kCmdCopyText: Copy(); break;
  }
}

// The window's part, which the widget provides.
template <class Char>
QSize CSourceView<Char>::ClientSize() const {
  // An empty size makes EnsureCaretVisible() return without scrolling.
  return {};
}
template <class Char>
void CSourceView<Char>::InvalidateRows(int, int) {}
template <class Char>
void CSourceView<Char>::InvalidateAll() {}
template <class Char>
void CSourceView<Char>::PlaceCaret() {}
template <class Char>
void CSourceView<Char>::SetMouseCursor(bool) {}
template <class Char>
void CSourceView<Char>::HideMouseCursor() {}
template <class Char>
void CSourceView<Char>::SetSelectTimer(bool) {}
template <class Char>
void CSourceView<Char>::ReportError(int, int, int) {}
template <class Char>
void CSourceView<Char>::UpdateScrollBars() {}
template <class Char>
CSourcePos* CSourceView<Char>::GetPageStart(int) {
  return nullptr;
}
template <class Char>
int CSourceView<Char>::PrintPageDecoration(int, QPainter&, const QRect&) {
  return 0;
}
template <class Char>
void CSourceView<Char>::GetPrintMargins(double& left, double& right, double& top, double& bottom) {
  left = right = top = bottom = 0.75;
}

// The other members are instantiated beside their definitions.
template class CSourceView<char16_t>;
template class CSourceView<char>;

}  // namespace editor
