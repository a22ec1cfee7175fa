// Find and replace: the shared dialog's commands on this view.
#include <QGuiApplication>
#include <QScreen>
#include <optional>

#include "editor/editor_messages.h"
#include "editor/find_dialog.h"
#include "editor/source_view_mfc.h"
#include "editor/text_codec.h"
#include "platform/debug.h"

namespace editor {

namespace {

// Pixels left free between the match and the dialog.
constexpr int kDialogGap = 20;

}  // namespace

template <class Char>
void CSourceViewMfc<Char>::OpenFindDialog(bool findOnly) {
  CSourceFindState& state = FindState();
  // Whether the dialog offers replacing is fixed when it is built, so a change of mode needs a new
  // one.
  if (state.dialog && state.findOnly != findOnly) {
    state.dialog->close();
    state.dialog = nullptr;
  }
  if (!state.dialog) {
    QString initial = state.search;
    // Only a plain selection within one line becomes the search text; otherwise the last search is
    // offered again. The string view refers to a temporary and must not be kept beyond the
    // statement.
    if (this->HasSelection() && this->m_selStart.line == this->m_selEnd.line && !this->m_bColumnSel)
      initial = ToQString(std::basic_string_view<Char>(this->GetSelectedText()));
    auto* dialog = new CSourceFindDialog(window(), findOnly, initial, state.replace, state.backward, state.matchCase);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    state.dialog = dialog;
    state.findOnly = findOnly;
    // Lets ReplaceAll keep to the selection, but only as the first command of a new dialog;
    // OnFindCommand clears it after each command it handles.
    state.firstReplaceAll = true;
  }
  // The dialog can outlive the view. The guarded pointer turns null when the widget is destroyed,
  // and later commands are then dropped.
  QPointer<QWidget> self(this);
  // Set on every opening, also for a dialog that is already there, so that its commands go to the
  // view that asked last. Closing touches the shared state alone and therefore needs no living
  // view.
  state.dialog->onCommand = [self, this](CSourceFindDialog::Command command) {
    if (command == CSourceFindDialog::kClosing) {
      FindState().dialog = nullptr;
      FindState().owner = nullptr;
      return;
    }
    if (self) OnFindCommand(command);
  };
  state.owner = this;
  state.dialog->show();
  state.dialog->raise();
  state.dialog->activateWindow();
  state.dialog->SelectSearchText();
}

template <class Char>
void CSourceViewMfc<Char>::OnFindCommand(int command) {
  CSourceFindState& state = FindState();
  if (!state.dialog) return;
  const CSourceFindDialog& dialog = *state.dialog;
  // The fields are copied first because the search methods read their text and options from the
  // shared state, not from the dialog.
  state.search = dialog.SearchText();
  state.replace = dialog.ReplaceText();
  state.backward = dialog.Backward();
  state.matchCase = dialog.MatchCase();
  state.wholeWord = dialog.WholeWord();
  switch (command) {
    case CSourceFindDialog::kFindNext:
      if (FindNext()) MoveDialogAway();
      break;
    // Replace moves the dialog away itself wherever it ends with a match selected.
    case CSourceFindDialog::kReplace: Replace(state.search, state.replace); break;
    case CSourceFindDialog::kReplaceAll: ReplaceAll(state.search, state.replace); break;
  }
  state.firstReplaceAll = false;
}

// As long as the answer is no, FindFrom skips its second search from the other end, and a search
// stops at the document's edge.
template <class Char>
bool CSourceViewMfc<Char>::ConfirmSearchWrap(const QString&) {
  return false;
}

template <class Char>
bool CSourceViewMfc<Char>::FindNext() {
  const CSourceFindState& state = FindState();
  if (!m_pDoc || state.search.isEmpty()) return false;
  // The search goes on past the current match: forwards from the selection's end, backwards from
  // its start. Without a selection it begins at the caret.
  const CSourcePos start = !this->HasSelection() ? this->m_caret : state.backward ? this->m_selStart : this->m_selEnd;
  if (FindFrom(start, state.search)) return true;
  NotFound(state.search);
  return false;
}

// A backward search starts one column before the start, so that the match
// standing there is passed; at the document's start there is nothing before.
template <class Char>
bool CSourceViewMfc<Char>::FindFrom(CSourcePos start, const QString& text) {
  const CSourceFindState& state = FindState();
  const String pattern = FromQString<Char>(text);
  if (!m_pDoc || pattern.empty()) return false;
  CSourceFindParams<Char> params{pattern, start.col, start.line, state.backward, state.matchCase, state.wholeWord};
  bool searchable = true;
  if (state.backward) {
    const CSourcePos at = m_pDoc->ClampPos(start);
    if (at.col > 0) {
      params.startCol = at.col - 1;
    } else if (at.line > 0) {
      params.startLine = at.line - 1;
      params.startCol = m_pDoc->GetLineLength(at.line - 1);
    } else {
      // With nothing before the start the first search is skipped, but the wrap below can still be
      // offered.
      searchable = false;
    }
  }
  CSourcePos found;
  bool ok = searchable && m_pDoc->Find(params, &found);
  if (!ok && ConfirmSearchWrap(text)) {
    const int last = m_pDoc->GetLineCount() - 1;
    // The wrapped search covers the document from its far end: the end of the last line when going
    // backwards, the very beginning otherwise.
    params.startLine = state.backward ? last : 0;
    params.startCol = state.backward ? m_pDoc->GetLineLength(last) : 0;
    ok = m_pDoc->Find(params, &found);
  }
  if (ok) {
    // A match has the length of the pattern in Char units and ends on the line it starts on.
    this->SetSelection(found, {found.col + int(pattern.size()), found.line}, false);
  } else {
    this->ClearSelection();
  }
  InvalidateAll();
  return ok;
}

// A match standing at the selection's start is replaced and the next one
// selected; otherwise the next match is only selected.
template <class Char>
void CSourceViewMfc<Char>::Replace(const QString& text, const QString& replacement) {
  const CSourceFindState& state = FindState();
  const String pattern = FromQString<Char>(text);
  if (!m_pDoc || pattern.empty()) return;
  // The start of the selection is used, not its end as in FindNext, so that the match selected by
  // the previous command is found again and can be replaced.
  const CSourcePos start = this->HasSelection() ? this->m_selStart : this->m_caret;
  CSourceFindParams<Char> params{pattern, start.col, start.line, state.backward, state.matchCase, state.wholeWord};
  CSourcePos found;
  if (!m_pDoc->Find(params, &found)) {
    NotFound(text);
    return;
  }
  // With the caret at column 0 and a match at column 4, the first call only selects it. The next
  // call starts at column 4, finds the match in place and replaces it.
  if (found != start) {
    this->SetSelection(found, {found.col + int(pattern.size()), found.line}, false);
    MoveDialogAway();
    return;
  }
  const String with = FromQString<Char>(replacement);
  auto op = std::make_unique<CInsertOp<Char>>(start.col, start.line, with);
  // With an end position the insertion replaces the range up to it, so the match and its
  // replacement change in one operation.
  op->SetEndPos(start.col + int(pattern.size()), start.line);
  if (!this->Run(std::move(op), kCmdEdit)) return;
  // Going forwards, the search resumes behind the new text, so a replacement that contains the
  // pattern is not matched again: "a" replaced by "aa" at column 4 continues from column 6.
  if (!FindFrom({start.col + int(with.size()), start.line}, text)) {
    NotFound(text);
    return;
  }
  MoveDialogAway();
}

// Right after the dialog opened with a selection, only the selection;
// otherwise the whole document.
template <class Char>
void CSourceViewMfc<Char>::ReplaceAll(const QString& text, const QString& replacement) {
  const CSourceFindState& state = FindState();
  const String pattern = FromQString<Char>(text), with = FromQString<Char>(replacement);
  if (!m_pDoc || pattern.empty()) return;
  const bool inSelection = state.firstReplaceAll && this->HasSelection();
  const CSourcePos from = inSelection ? this->m_selStart : CSourcePos{0, 0};
  // For the whole document kNoPos is passed as the limit, next to a start at the first position.
  const CSourcePos limit = inSelection ? this->m_selEnd : kNoPos;
  auto op = std::make_unique<CFindAndReplaceOp<Char>>(from.col, from.line, limit.col, limit.line, pattern, with);
  op->m_params.backward = state.backward;
  op->m_params.matchCase = state.matchCase;
  op->m_params.wholeWord = state.wholeWord;
  // Does the same as Run, but without its error report, because an unsuccessful search should show
  // the not-found message and not an edit error.
  this->m_bOwnEdit = true;
  const bool ok = m_pDoc->Execute(std::move(op));
  this->m_bOwnEdit = false;
  if (ok) return;
  if (m_pDoc->m_nError == kErrNotFound) {
    NotFound(text);
  } else {
    ReportError(kCmdEdit, m_pDoc->m_nError, kViewErrNone);
  }
}

template <class Char>
void CSourceViewMfc<Char>::NotFound(const QString& text) {
  // m_strNotFound has to bring the opening quote; only the closing one is added here.
  ShowMessage((m_strNotFound + text + QLatin1Char('\'')).toStdString(), MB_OK);
}

// The view scrolls the match away from the window's edges, and the dialog
// moves off the match: below it, or above when there is more room there.
template <class Char>
void CSourceViewMfc<Char>::MoveDialogAway() {
  CSourceFindDialog* dialog = FindState().dialog;
  // The character sizes are divisors below, so a view without its metrics leaves early.
  if (!dialog || !this->HasSelection() || this->m_nLineHeight <= 0 || this->m_nCharWidth <= 0) return;
  const CSourcePos scroll = GetScrollPos();
  const int line = this->m_selStart.line;
  const int startCol = this->DisplayCol(this->m_selStart.col, line);
  const int endCol = this->DisplayCol(this->m_selEnd.col, this->m_selEnd.line);
  const int bottom = scroll.line + viewport()->height() / this->m_nLineHeight;
  const int right = scroll.col + (viewport()->width() - this->MarginWidth()) / this->m_nCharWidth;
  std::optional<int> top, left;
  if (line <= scroll.line) {
    top = line - 1;
  } else if (line >= bottom) {
    top = line - bottom + scroll.line + 2;
  }
  if (startCol < scroll.col) {
    left = scroll.col - 2;
  } else if (endCol > right) {
    left = right - (endCol - startCol) - 2;
  }
  // A direction that needs no scrolling keeps its current value, and a target before the
  // document's start becomes 0.
  if (top || left) ScrollTo(std::max(left.value_or(scroll.col), 0), std::max(top.value_or(scroll.line), 0));

  // Taken only after the scrolling, which changes where the match stands on the screen.
  const QPoint at = viewport()->mapToGlobal(this->PosToPoint(this->m_selStart));
  // The width comes from display columns, so a tab inside the match counts with its full width.
  const QRect match(at, QSize((endCol - startCol) * this->m_nCharWidth, this->m_nLineHeight));
  QRect frame = dialog->frameGeometry();
  // A dialog that does not cover the match stays where the user put it.
  if (!frame.intersects(match)) return;
  const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // On a screen from 0 to 1000, a match from 700 to 719 has 281 pixels below and 700 above, so a
  // dialog 200 high goes above, to 700 - 200 - 20 = 480. The max keeps its title bar from leaving
  // through the top.
  if (area.bottom() - match.bottom() < match.top() - area.top()) {
    frame.moveTop(std::max(match.top() - frame.height() - kDialogGap, 0));
  } else {
    frame.moveTop(match.bottom() + kDialogGap);
  }
  // Only the vertical place changes. QWidget::move counts the window frame, which is why the frame
  // geometry is used throughout.
  dialog->move(frame.topLeft());
}

#define EDITOR_VIEW_FIND(Char)                                                     \
  template void CSourceViewMfc<Char>::OpenFindDialog(bool);                       \
  template void CSourceViewMfc<Char>::OnFindCommand(int);                         \
  template bool CSourceViewMfc<Char>::ConfirmSearchWrap(const QString&);          \
  template bool CSourceViewMfc<Char>::FindNext();                                 \
  template bool CSourceViewMfc<Char>::FindFrom(CSourcePos, const QString&);       \
  template void CSourceViewMfc<Char>::Replace(const QString&, const QString&);    \
  template void CSourceViewMfc<Char>::ReplaceAll(const QString&, const QString&); \
  template void CSourceViewMfc<Char>::NotFound(const QString&);                   \
  template void CSourceViewMfc<Char>::MoveDialogAway();
// Explicit instantiation for both character types, needed because the definitions are not in a
// header.
EDITOR_VIEW_FIND(char16_t)
EDITOR_VIEW_FIND(char)

}  // namespace editor
