// Keys, typed characters and indentation.
#include <algorithm>

#include "editor/display_columns.h"
#include "editor/editor_messages.h"
#include "editor/source_view.h"
#include "editor/text_units.h"

namespace editor {

namespace {

// These are character codes as OnChar receives them, not the Qt key codes of OnKeyDown.
constexpr int kBackspace = 8;
constexpr int kEnter = 13;

}  // namespace

// The common way for the view's edits into the document. The operation is given away even when it
// fails, and m_bOwnEdit is set only while Execute runs. A failure is reported here, so callers
// merely decide whether to go on; without a document the result is false with no report.
template <class Char>
bool CSourceView<Char>::Run(std::unique_ptr<CSourceOp<Char>> op, int command) {
  Doc* doc = GetSourceDoc();
  if (!doc) return false;
  m_bOwnEdit = true;
  const bool ok = doc->Execute(std::move(op));
  m_bOwnEdit = false;
  if (!ok) ReportError(command, doc->m_nError, kViewErrNone);
  return ok;
}

template <class Char>
CSourcePos CSourceView<Char>::InsertionPoint() const {
  if (!HasSelection()) return m_caret;
  if (!m_bColumnSel) return m_selStart;
  const int left = std::min(DisplayCol(m_selStart.col, m_selStart.line), DisplayCol(m_selEnd.col, m_selEnd.line));
  return {TextCol(left, m_selStart.line), m_selStart.line};
}

// Only builds the operation and changes nothing yet. It needs a selection, which the callers check
// first.
template <class Char>
std::unique_ptr<CSourceOp<Char>> CSourceView<Char>::DeleteSelection() const {
  if (m_bColumnSel)
    return std::make_unique<CColDeleteOp<Char>>(GetTabSize(), m_selStart.col, m_selStart.line, m_selEnd.col,
                                                m_selEnd.line);
  return std::make_unique<CDeleteOp<Char>>(m_selStart.col, m_selStart.line, m_selEnd.col, m_selEnd.line);
}

// A plain selection is overwritten by extending the insertion to its end, and the separate
// deletion is dropped. A block cannot be given as one range, so its deletion and the insertion go
// into one list and are undone together. The deletion must come first: the insertion point is the
// block's left edge, which is still valid once the block is gone.
template <class Char, class Insert>
static std::unique_ptr<CSourceOp<Char>> ReplaceSelection(std::unique_ptr<Insert> insert, bool selection, bool column,
                                                         CSourcePos end, std::unique_ptr<CSourceOp<Char>> deletion) {
  if (!selection) return insert;
  if (!column) {
    insert->SetEndPos(end.col, end.line);
    return insert;
  }
  auto list = std::make_unique<CSourceOpList<Char>>();
  list->Add(std::move(deletion));
  list->Add(std::move(insert));
  return list;
}

template <class Char>
std::unique_ptr<CSourceOp<Char>> CSourceView<Char>::Replacing(std::unique_ptr<CInsertOp<Char>> insert) const {
  // The deletion is built only with a selection, since it reads the selection's corners.
  return ReplaceSelection<Char>(std::move(insert), HasSelection(), m_bColumnSel, m_selEnd,
                                HasSelection() ? DeleteSelection() : nullptr);
}

template <class Char>
std::unique_ptr<CSourceOp<Char>> CSourceView<Char>::Replacing(std::unique_ptr<CColInsertOp<Char>> insert) const {
  return ReplaceSelection<Char>(std::move(insert), HasSelection(), m_bColumnSel, m_selEnd,
                                HasSelection() ? DeleteSelection() : nullptr);
}

template <class Char>
void CSourceView<Char>::OnKeyDown(int key) {
  Doc* doc = GetSourceDoc();
  if (!doc) return;
  const bool ctrl = m_modifiers & Qt::ControlModifier;
  const int line = m_caret.line;
  // Vertical moves keep the display column, not the text column. Behind a leading tab of width 4
  // the caret has text column 1 but display column 4, so on a line without tabs it lands at column
  // 4. The clamp makes moves beyond the first or last line stop there.
  auto toLine = [&](int target) {
    target = std::clamp(target, 0, LastLine());
    MoveCaret(TextCol(DisplayCol(m_caret.col, line), target), target, false);
  };
  switch (key) {
    case Qt::Key_Escape: ClearSelection(); break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // At least one line, so that the key still moves in a window too low for a whole one.
      const int step = (key == Qt::Key_PageUp ? -1 : 1) * std::max(m_nPageLines, 1);
      const CSourcePos scroll = GetScrollPos();
      // View and caret move by the same step, which keeps the caret at its height in the window
      // except near the document's ends.
      ScrollTo(scroll.col, std::clamp(scroll.line + step, 0, LastLine()));
      toLine(line + step);
      break;
    }
    case Qt::Key_Home: DoCommand(ctrl ? kCmdDocStart : kCmdLineStart); break;
    case Qt::Key_End: DoCommand(ctrl ? kCmdDocEnd : kCmdLineEnd); break;
    case Qt::Key_Left:
      if (ctrl) {
        WordLeft();
      } else if (m_caret.col == 0 && line > 0) {
        MoveCaret(doc->GetLineLength(line - 1), line - 1, false);
      } else {
        MoveCaret(std::max(m_caret.col - 1, 0), line, false);
      }
      break;
    case Qt::Key_Right:
      if (ctrl) {
        WordRight();
      } else {
        // The line's length is no limit here: the caret may stand beyond the text, and the
        // backspace branch of OnChar has a case for that.
        MoveCaret(m_caret.col + 1, line, false);
      }
      break;
    case Qt::Key_Up: toLine(line - 1); break;
    case Qt::Key_Down: toLine(line + 1); break;
    // The mode is kept in the settings, not in this view, and OnChar reads it from there for each
    // character.
    case Qt::Key_Insert: ViewSettings().overwrite = !ViewSettings().overwrite; break;
    case Qt::Key_Delete:
      if (HasSelection()) {
        if (Run(DeleteSelection(), kCmdEdit)) ClearSelection();
      } else if (m_caret.col < doc->GetLineLength(line)) {
        Run(std::make_unique<CDeleteOp<Char>>(m_caret.col, line, m_caret.col + 1, line), kCmdEdit);
      } else if (line < LastLine()) {
        // At the line's end the break itself is deleted, which joins the next line to this one. At
        // the end of the last line nothing is left to delete.
        Run(std::make_unique<CDeleteOp<Char>>(m_caret.col, line, 0, line + 1), kCmdEdit);
      }
      break;
  }
}

template <class Char>
void CSourceView<Char>::OnChar(Char ch) {
  Doc* doc = GetSourceDoc();
  if (!doc) return;
  const int line = m_caret.line;
  const int len = doc->GetLineLength(line);
  const bool overwrite = ViewSettings().overwrite;
  if (ch == Char(kBackspace)) {
    if (HasSelection()) {
      if (Run(DeleteSelection(), kCmdEdit)) ClearSelection();
    } else if (m_caret.col > len) {
      // Beyond the text there is nothing to delete, so the caret just steps back without an edit.
      MoveCaret(m_caret.col - 1, line, false);
    } else if (m_caret.col > 0) {
      Run(std::make_unique<CDeleteOp<Char>>(m_caret.col - 1, line, m_caret.col, line), kCmdEdit);
    } else if (line > 0) {
      // At column 0 the range from the end of the previous line to here is the line break, so both
      // lines are joined.
      Run(std::make_unique<CDeleteOp<Char>>(doc->GetLineLength(line - 1), line - 1, 0, line), kCmdEdit);
    }
  } else if (ch == Char(kTab) && HasSelection() && m_selStart.line != m_selEnd.line) {
    const bool unindent = m_modifiers & Qt::ShiftModifier;
    if (m_bColumnSel) {
      IndentColumns(unindent);
    } else {
      Indent(unindent);
    }
    // Leaves before the anchor is reset below; the indenting methods set the selection themselves.
    return;
  } else if (ch == Char(kTab) && overwrite && m_caret.col < len) {
    // In overwrite mode a tab only moves the caret. With tab size 4 it goes from display column 5
    // to 8, but not past the end of the text.
    const int stop = TextCol(NextTabStop(DisplayCol(m_caret.col, line), GetTabSize()), line);
    MoveCaret(std::min(stop, len), line, false);
  } else if (ch == Char(kEnter) || ch == Char(kLF)) {
    // In overwrite mode Enter goes to the next line without an edit; only on the last line does it
    // still add one.
    if (overwrite && line < LastLine()) {
      MoveCaret(0, line + 1, false);
      return;
    }
    // Read before the edit, while the line is still whole.
    const String indent = IsOption(kOptAutoIndent) ? GetIndent(line) : String();
    // The indent is a second operation on the new line and runs only if the break went in.
    if (Run(std::make_unique<CChInsertOp<Char>>(m_caret.col, line, Char(kLF), false), kCmdEdit) && !indent.empty())
      Run(std::make_unique<CInsertOp<Char>>(0, line + 1, indent), kCmdEdit);
  } else if (static_cast<std::make_unsigned_t<Char>>(ch) < 32 && ch != Char(kTab)) {
    return;
  } else {
    HideMouseCursor();
    const bool tabBlanks = ch == Char(kTab) && IsOption(kOptTabBlanks);
    if (!HasSelection() && !tabBlanks) {
      Run(std::make_unique<CChInsertOp<Char>>(m_caret.col, line, ch, overwrite), kCmdEdit);
    } else {
      // With blanks for tabs the full tab size is inserted wherever the caret stands, not just the
      // distance to the next stop.
      const String text = tabBlanks ? String(std::size_t(GetTabSize()), Char(kBlank)) : String(1, ch);
      const CSourcePos at = InsertionPoint();
      auto insert = std::make_unique<CInsertOp<Char>>(at.col, at.line, text);
      // What is typed next joins it: one undo gives the selection back.
      if (!tabBlanks) insert->SetTyped(ch);
      Run(Replacing(std::move(insert)), kCmdEdit);
    }
  }
  // The anchor follows the caret after typing, so that a selection made next starts from here.
  if (!HasSelection()) m_anchor = m_selStart = m_caret;
}

// Indenting whole lines: the indent text at the start of every selected line
// (the end line only when the selection reaches into it); unindenting takes
// the first unit of each that starts with a blank or a tab.
template <class Char>
void CSourceView<Char>::Indent(bool unindent) {
  Doc* doc = GetSourceDoc();
  const int first = m_selStart.line;
  const int last = std::max(m_selEnd.col == 0 ? m_selEnd.line - 1 : m_selEnd.line, first);
  const String indent = IsOption(kOptTabBlanks) ? String(std::size_t(GetTabSize()), Char(kBlank)) : String(1, Char(kTab));
  // All lines go into one list, so a single undo takes the whole change back.
  auto list = std::make_unique<CSourceOpList<Char>>();
  for (int line = first; line <= last; ++line) {
    if (!unindent) {
      list->Add(std::make_unique<CInsertOp<Char>>(0, line, indent));
    } else if (doc->GetLineLength(line) > 0 && IsBlankUnit(doc->GetLine(line)[0])) {
      list->Add(std::make_unique<CDeleteOp<Char>>(0, line, 1, line));
    }
  }
  // When no line has anything to remove, nothing is run, but the lines are still selected as a
  // whole.
  if (!list->IsEmpty() && !Run(std::move(list), kCmdEdit)) return;
  // Whole lines are selected, so pressing Tab again works on the same ones.
  SelectLines(first, last + 1);
}

// Indenting a column block inserts the indent text at its left edge on every
// line; unindenting needs the same blank or tab just left of it on every
// line and deletes that.
template <class Char>
void CSourceView<Char>::IndentColumns(bool unindent) {
  Doc* doc = GetSourceDoc();
  const int tab = GetTabSize();
  const int startDisplay = DisplayCol(m_selStart.col, m_selStart.line);
  const int endDisplay = DisplayCol(m_selEnd.col, m_selEnd.line);
  const int left = std::min(startDisplay, endDisplay);
  auto list = std::make_unique<CSourceOpList<Char>>();
  int shift = 0;
  if (!unindent) {
    const bool blanks = IsOption(kOptTabBlanks);
    const String indent = blanks ? String(std::size_t(tab), Char(kBlank)) : String(1, Char(kTab));
    // A tab character moves the block only to the next stop: from display column 5 with tab size 4
    // that is 8 - 5 = 3 columns. Blanks move it by the full tab size.
    shift = blanks ? tab : NextTabStop(left, tab) - left;
    for (int line = m_selStart.line; line <= m_selEnd.line; ++line)
      list->Add(std::make_unique<CInsertOp<Char>>(TextCol(left, line), line, indent));
  } else {
    Char unit = 0;
    for (int line = m_selStart.line; line <= m_selEnd.line; ++line) {
      const int c = TextCol(left, line);
      // One unsuitable line is enough to give up. Nothing has changed by then, because the list
      // has not been run.
      if (c < 1 || c > doc->GetLineLength(line)) return;
      const Char before = doc->GetLine(line)[c - 1];
      // unit stays 0 until the first line sets it; from then on a tab and a blank do not mix, as
      // they would shift the lines by different widths.
      if (!IsBlankUnit(before) || (unit && before != unit)) return;
      unit = before;
      list->Add(std::make_unique<CDeleteOp<Char>>(c - 1, line, c, line));
    }
    const int c = TextCol(left, m_selStart.line);
    // Measured before the deletion, while the unit is still there, and negative. With the left
    // edge at 8 behind a tab that begins at 4, the shift is -4.
    shift = DisplayCol(c - 1, m_selStart.line) - left;
  }
  // Copied because the edit may move the view's own selection.
  const CSourcePos start = m_selStart, end = m_selEnd;
  if (!Run(std::move(list), kCmdEdit)) return;
  // The corners were kept as display columns, since their text columns change with the edit;
  // TextCol looks them up again in the changed lines, and the block stays selected for another
  // step.
  SetSelection({TextCol(startDisplay + shift, start.line), start.line}, {TextCol(endDisplay + shift, end.line), end.line},
               true);
}

#define EDITOR_VIEW_KEYS(Char)                                                                              \
  template bool CSourceView<Char>::Run(std::unique_ptr<CSourceOp<Char>>, int);                             \
  template CSourcePos CSourceView<Char>::InsertionPoint() const;                                           \
  template std::unique_ptr<CSourceOp<Char>> CSourceView<Char>::DeleteSelection() const;                   \
  template std::unique_ptr<CSourceOp<Char>> CSourceView<Char>::Replacing(std::unique_ptr<CInsertOp<Char>>) \
      const;                                                                                                \
  template std::unique_ptr<CSourceOp<Char>> CSourceView<Char>::Replacing(                                  \
      std::unique_ptr<CColInsertOp<Char>>) const;                                                           \
  template void CSourceView<Char>::OnKeyDown(int);                                                          \
  template void CSourceView<Char>::OnChar(Char);                                                            \
  template void CSourceView<Char>::Indent(bool);                                                            \
  template void CSourceView<Char>::IndentColumns(bool);
// Instantiates the members for both character types. The file-local ReplaceSelection needs no
// entry, because its only callers are in this file.
EDITOR_VIEW_KEYS(char16_t)
EDITOR_VIEW_KEYS(char)

}  // namespace editor
