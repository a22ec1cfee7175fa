// Text drag and drop: a drag starts from the selection; a drop inserts the
// text at the drop caret, moving it (one undo step with its deletion at the
// source) or copying it with Ctrl.
#include "utf16_bytes.h"
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>

#include "editor/clipboard_formats.h"
#include "editor/editor_messages.h"
#include "editor/source_view_mfc.h"
#include "editor/text_codec.h"
#include "editor/text_units.h"
#include "platform/text.h"

namespace editor {

namespace {

// A drag started in this process: whether one runs and whether its text is
// a column block.
struct DragState {
  // While the drag runs, this struct and the document's m_drag are both filled. This one tells a
  // view of any document that the drag is local; m_drag holds the range it came from.
  bool dragging = false;
  bool column = false;
};
// It is not templated, so the char and the char16_t views see the same drag. StartDrag fills it
// just before RunDrag and resets it right after, so it means something only while the drag loop
// runs.
DragState g_drag;

// The function-local static is built on first use, so SetDragRunner works even when it is called
// during static initialisation.
CSourceDragRunner& Runner() {
  static CSourceDragRunner runner;
  return runner;
}

// Takes over data on both paths: an installed runner only borrows it and must not keep the
// pointer, while QDrag becomes its owner through setMimeData. The call returns once the drag is
// over, which StartDrag relies on when it clears the shared state afterwards.
Qt::DropAction RunDrag(QMimeData* data, Qt::DropActions allowed, QWidget* source) {
  if (Runner()) {
    const Qt::DropAction result = Runner()(data, allowed, source);
    delete data;
    return result;
  }
  QDrag drag(source);
  drag.setMimeData(data);
  return drag.exec(allowed, Qt::MoveAction);
}

// These overload pairs let StartDrag produce both column formats from one template body, whatever
// Char is.
std::u16string Wide(std::u16string_view s) { return std::u16string(s); }
std::u16string Wide(std::string_view s) { return plat::AnsiToU16(s); }
std::string Ansi(std::u16string_view s) { return plat::U16ToAnsi(s); }
std::string Ansi(std::string_view s) { return std::string(s); }

// Where the text inserted at 'at' ends: a block's corner, or the text's end.
template <class Char>
CSourcePos InsertedEnd(const CSourceView<Char>& view, CSourcePos at, std::basic_string_view<Char> text, bool column) {
  CLinePieces<Char> pieces(text);
  std::basic_string_view<Char> piece;
  bool broken = false;
  int lines = 0, width = 0, last = 0;
  while (pieces.Next(piece, broken)) {
    if (!broken && piece.empty() && lines > 0) break;
    // For a block the widest row counts, for plain text the last one, so both are tracked in the
    // same pass.
    width = std::max(width, int(piece.size()));
    last = int(piece.size());
    ++lines;
  }
  if (!column) return lines <= 1 ? CSourcePos{at.col + last, at.line} : CSourcePos{last, at.line + lines - 1};
  const int line = at.line + std::max(lines - 1, 0);
  return {view.TextCol(view.DisplayCol(at.col, at.line) + width, line), line};
}

}  // namespace

// A runner that tests false brings QDrag back.
void SetDragRunner(CSourceDragRunner runner) { Runner() = std::move(runner); }

template <class Char>
void CSourceViewMfc<Char>::StartDrag() {
  if (!m_pDoc || !this->HasSelection()) return;
  const String text = this->GetSelectedText();
  auto* data = new QMimeData;
  data->setText(ToQString(std::basic_string_view<Char>(text)));
  // The column formats come on top of the plain text. dropEvent reads the plain text alone and
  // learns from g_drag whether it is a block.
  if (this->m_bColumnSel) {
    const std::basic_string_view<Char> view(text);
    data->setData(kColTextMime, QByteArray::fromStdString(Ansi(view)));
    data->setData(kColTextUnicodeMime, Utf16Bytes(Wide(view)));
  }
  g_drag = {true, this->m_bColumnSel};
  m_bDroppedHere = false;
  // The range is published in the document, not in the view, so that a drop into another view of
  // the same document can build the deletion. It has to be in place before RunDrag, since the drag
  // and drop events arrive during that call.
  m_pDoc->m_drag = {true, this->m_bColumnSel, this->m_selStart, this->m_selEnd, nullptr};
  const Qt::DropAction result = RunDrag(data, Qt::CopyAction | Qt::MoveAction, this);
  g_drag = {};
  // Must be read before the reset below. The pointer is only compared with null, because the
  // deletion belongs to the insert operation by now.
  const bool movedWithin = m_pDoc->m_drag.sourceDelete != nullptr;
  m_pDoc->m_drag = {};
  // After a move out of the document this view deletes its own selection. After a move within it
  // dropEvent has already deleted the text: if the drop went to another view, this one drops its
  // stale selection; if it landed here, the selection is the dropped text and stays.
  if (result == Qt::MoveAction) {
    if (!movedWithin) {
      if (this->Run(this->DeleteSelection(), kCmdEdit)) this->ClearSelection();
    } else if (!m_bDroppedHere) {
      this->ClearSelection();
    }
  } else if (result == Qt::IgnoreAction) {
    // A refused drag ends like a plain click: the caret goes to where the mouse was pressed.
    window()->activateWindow();
    setFocus();
    const CSourcePos pos = this->PointToPos(m_dragPress, true);
    this->MoveCaret(pos.col, pos.line, false);
  }
}

// Over the text its own drag came from, a document takes no drop.
template <class Char>
bool CSourceViewMfc<Char>::OverOwnDrag(CSourcePos pos) const {
  // Both flags are needed: the first says that the drag is local, the second that it came from
  // this very document.
  if (!g_drag.dragging || !m_pDoc || !m_pDoc->m_drag.dragging) return false;
  const CSourceDragInfo<Char>& drag = m_pDoc->m_drag;
  // The end is exclusive. With columns 2 to 5 of a line dragged, positions 2, 3 and 4 are refused,
  // while 5 takes the drop.
  if (!drag.column) return drag.start <= pos && pos < drag.end;
  if (pos.line < drag.start.line || pos.line > drag.end.line) return false;
  // The corners of a block may lie in either order from left to right, hence min and max, and tabs
  // make text columns of different lines incomparable.
  const int a = this->DisplayCol(drag.start.col, drag.start.line), b = this->DisplayCol(drag.end.col, drag.end.line);
  const int d = this->DisplayCol(pos.col, pos.line);
  return d >= std::min(a, b) && d < std::max(a, b);
}

template <class Char>
void CSourceViewMfc<Char>::SetDropPos(CSourcePos pos) {
  if (pos == m_dropPos) return;
  m_dropPos = pos;
  viewport()->update();
}

// Near an edge the view scrolls towards the mouse by whole columns and lines.
template <class Char>
void CSourceViewMfc<Char>::AutoScrollTowards(QPoint point) {
  const int cw = this->m_nCharWidth, lh = this->m_nLineHeight;
  const QRect inner = viewport()->rect().adjusted(this->MarginWidth() + cw, lh, -cw, -lh);
  if (inner.contains(point) || cw <= 0 || lh <= 0) return;
  int dx = 0, dy = 0;
  // The step grows with the distance. With a character width of 8, a point 10 pixels left of the
  // inner area scrolls 10 / 8 + 1 = 2 columns; the + 1 makes even one pixel scroll.
  if (point.x() < inner.left()) dx = -((inner.left() - point.x()) / cw + 1);
  if (point.x() > inner.right()) dx = (point.x() - inner.right()) / cw + 1;
  if (point.y() < inner.top()) dy = -((inner.top() - point.y()) / lh + 1);
  if (point.y() > inner.bottom()) dy = (point.y() - inner.bottom()) / lh + 1;
  const CSourcePos scroll = GetScrollPos();
  ScrollTo(scroll.col + dx, scroll.line + dy);
}

template <class Char>
void CSourceViewMfc<Char>::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  if (g_drag.dragging) {
    window()->activateWindow();
    setFocus();
    m_bCaretSuppressed = true;
  }
  // Set directly, without a repaint, because the dragMoveEvent call below sets the real position
  // and repaints for it.
  m_dropPos = kNoPos;
  // This acceptance is provisional: dragMoveEvent ignores the event over the dragged text itself
  // and otherwise picks the action from the Ctrl key.
  event->acceptProposedAction();
  dragMoveEvent(event);
}

template <class Char>
void CSourceViewMfc<Char>::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint point = event->position().toPoint();
  const CSourcePos pos = this->PointToPos(point, true);
  if (OverOwnDrag(pos)) {
    // Over its own text the drop caret rests at the start of the dragged range, and effect 0
    // stands for no drop; 1 is a copy and 2 a move.
    SetDropPos(m_pDoc->m_drag.start);
    m_nDragEffect = 0;
    event->ignore();
    return;
  }
  AutoScrollTowards(point);
  // The position is worked out again because scrolling may have put other text under the same
  // point.
  SetDropPos(this->PointToPos(point, true));
  const bool copy = event->modifiers() & Qt::ControlModifier;
  m_nDragEffect = copy ? 1 : 2;
  event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
  event->accept();
}

template <class Char>
void CSourceViewMfc<Char>::dragLeaveEvent(QDragLeaveEvent*) {
  SetDropPos(kNoPos);
  m_bCaretSuppressed = false;
}

template <class Char>
void CSourceViewMfc<Char>::dropEvent(QDropEvent* event) {
  SetDropPos(kNoPos);
  m_bCaretSuppressed = false;
  const CSourcePos pos = this->PointToPos(event->position().toPoint(), true);
  // Refused until the end, so that each early return below leaves the event ignored; only a
  // completed insertion accepts it.
  event->ignore();
  if (!m_pDoc || OverOwnDrag(pos)) return;
  if (m_pDoc->m_bReadOnly) {
    ReportError(kCmdEdit, kErrReadOnly, kViewErrNone);
    return;
  }
  if (!event->mimeData()->hasText()) {
    ReportError(kCmdPaste, 0, kViewErrClipboard);
    return;
  }
  const String text = FromQString<Char>(event->mimeData()->text());
  const bool move = !(event->modifiers() & Qt::ControlModifier);
  const bool within = g_drag.dragging && m_pDoc->m_drag.dragging;
  // Only a drag from this process counts as a block; column text from another program goes in as
  // plain text.
  const bool column = g_drag.dragging && g_drag.column;
  // The caret serves as a marker for the drop position while the deletion below shifts the text
  // around it.
  this->SetCaretPos(pos.col, pos.line);
  std::unique_ptr<CSourceOp<Char>> sourceDelete;
  if (move && within) {
    // The deletion runs first, with this view counted as unfocused so that
    // its records carry the drop caret along.
    const CSourceDragInfo<Char>& drag = m_pDoc->m_drag;
    if (drag.column) {
      sourceDelete = std::make_unique<CColDeleteOp<Char>>(this->GetTabSize(), drag.start.col, drag.start.line,
                                                          drag.end.col, drag.end.line);
    } else {
      sourceDelete = std::make_unique<CDeleteOp<Char>>(drag.start.col, drag.start.line, drag.end.col, drag.end.line);
    }
    const bool focus = this->m_bHasFocus;
    this->m_bHasFocus = false;
    // Run directly instead of through Execute, and then handed to the insert operation, so that
    // both end up in one undo step.
    const bool deleted = sourceDelete->Do(m_pDoc);
    this->m_bHasFocus = focus;
    if (!deleted) {
      ReportError(kCmdEdit, m_pDoc->m_nError, kViewErrNone);
      return;
    }
    m_pDoc->m_drag.sourceDelete = sourceDelete.get();
  }
  // Read only after the deletion. If columns 0 to 3 of a line move to column 10 of the same line,
  // the caret has been carried to 7, and the text goes in there.
  const CSourcePos at = this->m_caret;
  const int tab = this->GetTabSize();
  std::unique_ptr<CSourceOp<Char>> insert;
  // The move operations take over the deletion. It is null for a copy and for text from elsewhere,
  // which makes them plain insertions.
  if (column) {
    insert = std::make_unique<CColMoveOp<Char>>(tab, at.col, at.line, text, std::move(sourceDelete));
  } else {
    insert = std::make_unique<CMoveOp<Char>>(at.col, at.line, text, std::move(sourceDelete));
  }
  if (!this->Run(std::move(insert), kCmdEdit)) {
    if (within) m_pDoc->m_drag.sourceDelete = nullptr;
    return;
  }
  // The new selection covers the dropped text, and the flag below tells StartDrag to leave it
  // standing.
  this->SetSelection(at, InsertedEnd<Char>(*this, at, text, column), column);
  m_bDroppedHere = true;
  // The action is the answer to the source. On a move between two documents it makes the StartDrag
  // of the other view delete its text.
  event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
}

#define EDITOR_VIEW_DRAG(Char)                                                 \
  template void CSourceViewMfc<Char>::StartDrag();                            \
  template bool CSourceViewMfc<Char>::OverOwnDrag(CSourcePos) const;          \
  template void CSourceViewMfc<Char>::SetDropPos(CSourcePos);                 \
  template void CSourceViewMfc<Char>::AutoScrollTowards(QPoint);              \
  template void CSourceViewMfc<Char>::dragEnterEvent(QDragEnterEvent*);       \
  template void CSourceViewMfc<Char>::dragMoveEvent(QDragMoveEvent*);         \
  template void CSourceViewMfc<Char>::dragLeaveEvent(QDragLeaveEvent*);       \
  template void CSourceViewMfc<Char>::dropEvent(QDropEvent*);
// The member templates are defined in this source file, so both character types are instantiated
// here. A new member has to join the list above, or its callers elsewhere may fail to link.
EDITOR_VIEW_DRAG(char16_t)
EDITOR_VIEW_DRAG(char)

}  // namespace editor
