// The widget's events, scroll bars, caret and error box.
#include "editor/source_view_mfc.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "editor/editor_messages.h"
#include "editor/find_dialog.h"
#include "editor/text_codec.h"
#include "editor/text_units.h"
#include "platform/debug.h"
#include "platform/error.h"

namespace editor {

namespace {

constexpr int kSelectTimerMs = 100;
constexpr int kWheelStep = 120;
constexpr int kWheelLines = 3;

}  // namespace

template <class Char>
CSourceViewMfc<Char>::CSourceViewMfc(QWidget* parent, CSourceDocMfc<Char>* attachDoc)
    : QAbstractScrollArea(parent), m_strNotFound(QString::fromUtf8(kNotFoundText)), m_pAttachDoc(attachDoc) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  // With both bars permanently shown, the viewport keeps its size when a range changes, so
  // UpdateScrollBars can derive the ranges from that size without altering it.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  if (QApplication::instance() && !QApplication::applicationDisplayName().isEmpty())
    SetMessageCaption(QApplication::applicationDisplayName().toStdString());
  if (m_pAttachDoc) {
    // An attached document is emptied before the view joins it, so text it already holds is lost.
    // A null attachDoc leaves the view without a document until SetDocument is called.
    m_pAttachDoc->DeleteContents();
    SetDocument(m_pAttachDoc);
  }
}

template <class Char>
CSourceViewMfc<Char>::~CSourceViewMfc() {
  // The find state may belong to another view, so the dialog is closed only when this view is its
  // owner.
  CSourceFindState& find = FindState();
  if (find.owner == this && find.dialog) find.dialog->close();
  if (m_pDoc) m_pDoc->RemoveView(this);
}

// Leaves the old document before joining the new one, so that a view is registered with one
// document at a time. Null is accepted and detaches the view.
template <class Char>
void CSourceViewMfc<Char>::SetDocument(CSourceDocMfc<Char>* doc) {
  if (m_pDoc) m_pDoc->RemoveView(this);
  m_pDoc = doc;
  if (m_pDoc) m_pDoc->AddView(this);
  // Old positions may not exist in the new text. They must be reset before OnInitialUpdate, whose
  // RecalcLayout applies m_caret again.
  this->m_caret = this->m_anchor = this->m_selStart = {};
  this->m_selEnd = kNoPos;
  OnInitialUpdate();
}

template <class Char>
void CSourceViewMfc<Char>::OnInitialUpdate() {
  this->RecalcLayout();
  InvalidateAll();
}

template <class Char>
typename CSourceViewMfc<Char>::Doc* CSourceViewMfc<Char>::GetSourceDoc() const {
  return m_pDoc;
}

template <class Char>
CSourcePos CSourceViewMfc<Char>::GetScrollPos() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// The scroll bars clamp the values to their ranges, so callers may pass a negative or too large
// position; wheelEvent relies on that.
template <class Char>
void CSourceViewMfc<Char>::ScrollTo(int col, int line) {
  horizontalScrollBar()->setValue(col);
  verticalScrollBar()->setValue(line);
}

// The ranges leave room to scroll the longest line and the last line to the
// window's left and top.
template <class Char>
void CSourceViewMfc<Char>::UpdateScrollBars() {
  // The cell size is zero until the fonts are measured, and a resize can arrive before that; the
  // test keeps the divisions below valid. The flag stops a nested call, since setting a range can
  // move a bar and set off further scrolling.
  if (this->m_bInScrollUpdate || this->m_nCharWidth <= 0 || this->m_nLineHeight <= 0) return;
  this->m_bInScrollUpdate = true;
  const QSize size = viewport()->size();
  const int cols = size.width() / this->m_nCharWidth - 1;
  const int lines = size.height() / this->m_nLineHeight - 1;
  this->m_nPageCols = std::max(cols, 0);
  this->m_nPageLines = std::max(lines, 0);
  const int maxLen = m_pDoc ? m_pDoc->m_nMaxLineLen : 0;
  const int count = m_pDoc ? m_pDoc->GetLineCount() : 1;
  // A character takes the most columns when it is a tab, so length times tab size bounds a line's
  // width without measuring it: 20 characters with tabs of 4 take at most 80 columns.
  horizontalScrollBar()->setRange(0, std::max(maxLen * this->GetTabSize() + cols - 2, 0));
  horizontalScrollBar()->setPageStep(std::max(cols, 1));
  verticalScrollBar()->setRange(0, std::max(count + lines - 2, 0));
  verticalScrollBar()->setPageStep(std::max(lines, 1));
  this->m_bInScrollUpdate = false;
}

template <class Char>
QSize CSourceViewMfc<Char>::ClientSize() const {
  return viewport()->size();
}

template <class Char>
void CSourceViewMfc<Char>::InvalidateRows(int firstLine, int lastLine) {
  const int top = (firstLine - GetScrollPos().line) * this->m_nLineHeight;
  const int bottom = lastLine < 0 ? viewport()->height() : (lastLine + 1 - GetScrollPos().line) * this->m_nLineHeight;
  if (bottom <= 0 || top >= viewport()->height()) return;
  viewport()->update(QRect(0, std::max(top, 0), viewport()->width(), bottom - std::max(top, 0)));
}

template <class Char>
void CSourceViewMfc<Char>::InvalidateAll() {
  viewport()->update();
}

// The caret is a bar drawn with the text; it blinks while the view has the
// focus and hides over a fixed margin.
template <class Char>
QRect CSourceViewMfc<Char>::CaretRect() const {
  const QPoint at = this->PosToPoint(this->m_caret);
  return QRect(at.x(), at.y(), this->m_nCaretWidth, this->m_nCaretHeight);
}

// Call this after the caret, the scroll position or the focus changes. It shows the caret at once
// and restarts the blink, so a moving caret stays visible.
template <class Char>
void CSourceViewMfc<Char>::PlaceCaret() {
  const QRect caret = CaretRect();
  this->m_bCaretHidden =
      this->IsOption(kOptMargin) && this->IsOption(kOptFixedMargin) && caret.x() < this->MarginWidth();
  m_bCaretOn = true;
  if (this->m_bHasFocus) {
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers a whole on and off cycle, so the timer toggles at half of it: 1000 ms
    // gives a tick each 500 ms. Zero or less means no blinking, and no timer is started.
    if (flash > 0) m_caretTimer.start(flash / 2, this);
  } else {
    m_caretTimer.stop();
  }
  // m_caretRect still holds the place painted last, so the old caret is erased before the new
  // place is remembered.
  viewport()->update(m_caretRect);
  viewport()->update(caret);
  m_caretRect = caret;
}

template <class Char>
void CSourceViewMfc<Char>::SetMouseCursor(bool arrow) {
  viewport()->setCursor(arrow ? Qt::ArrowCursor : Qt::IBeamCursor);
}

// The pointer stays blank until SetMouseCursor gives it a shape again.
template <class Char>
void CSourceViewMfc<Char>::HideMouseCursor() {
  viewport()->setCursor(Qt::BlankCursor);
}

// While the timer runs, timerEvent passes its ticks on to OnTimer.
template <class Char>
void CSourceViewMfc<Char>::SetSelectTimer(bool on) {
  if (on) {
    m_selectTimer.start(kSelectTimerMs, this);
  } else {
    m_selectTimer.stop();
  }
}

template <class Char>
void CSourceViewMfc<Char>::ReportError(int command, int docError, int viewError) {
  const int maxLen = m_pDoc ? m_pDoc->m_nMaxLineLen : 0;
  // The system error is read only here, so callers must not let another system call replace it
  // between the failure and this report.
  ShowMessage(ErrorText(command, docError, viewError, maxLen, unsigned(GetLastError()), sizeof(Char) == 1),
              MB_OK | MB_ICONERROR);
}

template <class Char>
void CSourceViewMfc<Char>::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  this->Paint(painter, event->rect());
  // The caret is painted over the finished text. Hiding it therefore takes a repaint of its
  // rectangle, which timerEvent and PlaceCaret request.
  if (this->m_bHasFocus && m_bCaretOn && !this->m_bCaretHidden && !m_bCaretSuppressed)
    painter.fillRect(CaretRect(), palette().color(QPalette::Text));
  // kNoPos means that nothing is being dragged over the view. The drop mark is dotted to tell it
  // from the caret, and is left out where it would fall on the margin.
  if (m_dropPos != kNoPos) {
    const QPoint at = this->PosToPoint(m_dropPos);
    if (at.x() >= this->MarginWidth() || !this->IsOption(kOptMargin))
      painter.fillRect(QRect(at.x(), at.y(), std::min(this->m_nCharWidth / 4, 2), this->m_nLineHeight),
                       QBrush(palette().color(QPalette::Text), Qt::Dense4Pattern));
  }
}

// Returns true when the key was used up, and keyPressEvent then does nothing more with it. A
// command counts as handled even if it had nothing to do, such as an undo without history.
template <class Char>
bool CSourceViewMfc<Char>::HandleShortcut(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    this->Copy();
  } else if (event == QKeySequence::Cut) {
    this->Cut();
  } else if (event == QKeySequence::Paste) {
    this->Paste();
  } else if (event == QKeySequence::SelectAll) {
    this->SelectAll();
  } else if (event == QKeySequence::Undo) {
    OnEditUndo();
  } else if (event == QKeySequence::Redo || (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
    OnEditRedo();
  } else if (event == QKeySequence::Find) {
    OpenFindDialog(true);
  } else if (event == QKeySequence::Replace || (event->key() == Qt::Key_H && event->modifiers() == Qt::ControlModifier)) {
    OpenFindDialog(false);
  } else if (event == QKeySequence::FindNext) {
    FindNext();
  } else {
    return false;
  }
  return true;
}

template <class Char>
void CSourceViewMfc<Char>::TypeText(const QString& text) {
  // Feeds the text to OnChar one UTF-16 unit at a time. Control characters, and characters that
  // Char cannot hold, are dropped; empty text, as from a lone Shift key, does nothing.
  for (QChar ch : text) {
    Char unit = 0;
    if (ch.unicode() >= 0x20 && FromQChar(ch, unit)) this->OnChar(unit);
  }
}

template <class Char>
void CSourceViewMfc<Char>::keyPressEvent(QKeyEvent* event) {
  // The handlers called below receive only a key, a character or a point, so the modifiers must be
  // stored first.
  this->SetModifiers(event->modifiers());
  if (HandleShortcut(event)) return;
  // These keys are sorted out before the modifier test below, so that Ctrl+Left, for one, still
  // reaches OnKeyDown.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Insert:
    case Qt::Key_Delete: this->OnKeyDown(event->key()); return;
    case Qt::Key_Backspace: this->OnChar(Char(8)); return;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Key_Backtab and goes on as the same tab character; only the stored
    // modifiers tell the two apart.
    case Qt::Key_Backtab: this->OnChar(Char(kTab)); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: this->OnChar(Char(13)); return;
  }
  // Characters typed with Ctrl or Alt are commands, not text.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  TypeText(event->text());
}

template <class Char>
void CSourceViewMfc<Char>::mousePressEvent(QMouseEvent* event) {
  this->SetModifiers(event->modifiers());
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  // A press inside the selection may begin a drag or be a plain click. The choice waits for
  // mouseMoveEvent or mouseReleaseEvent, and the selection is kept until then.
  if (this->HasSelection() && !this->IsInMargin(point) && this->IsInSelection(this->PointToPos(point))) {
    m_bDragPending = true;
    m_dragPress = point;
    return;
  }
  this->OnLButtonDown(point);
}

template <class Char>
void CSourceViewMfc<Char>::mouseMoveEvent(QMouseEvent* event) {
  this->SetModifiers(event->modifiers());
  const QPoint point = event->position().toPoint();
  if (m_bDragPending) {
    // The drag starts once the mouse leaves the rows of the selection.
    const int top = (this->m_selStart.line - GetScrollPos().line) * this->m_nLineHeight;
    const int bottom = (this->m_selEnd.line + 1 - GetScrollPos().line) * this->m_nLineHeight;
    if (point.y() < top || point.y() >= bottom || point.x() < 0 || point.x() >= viewport()->width()) {
      // Cleared before StartDrag, so that later mouse events are not taken for the pending click.
      m_bDragPending = false;
      StartDrag();
    }
    return;
  }
  this->OnMouseMove(point);
}

template <class Char>
void CSourceViewMfc<Char>::mouseReleaseEvent(QMouseEvent* event) {
  this->SetModifiers(event->modifiers());
  const QPoint point = event->position().toPoint();
  if (m_bDragPending) {
    // Released without a drag: the caret goes to the click.
    m_bDragPending = false;
    const CSourcePos pos = this->PointToPos(point, true);
    this->MoveCaret(pos.col, pos.line, false);
    return;
  }
  this->OnLButtonUp(point);
}

template <class Char>
void CSourceViewMfc<Char>::mouseDoubleClickEvent(QMouseEvent* event) {
  this->SetModifiers(event->modifiers());
  // Qt delivers the second press here instead of to mousePressEvent; the release after it still
  // goes through mouseReleaseEvent.
  if (event->button() == Qt::LeftButton) this->OnLButtonDblClk(event->position().toPoint());
}

// Every 120 units of wheel turn scroll three lines; the rest carries over.
template <class Char>
void CSourceViewMfc<Char>::wheelEvent(QWheelEvent* event) {
  m_nWheelDelta += event->angleDelta().y();
  // Division truncates toward zero, so the rest keeps its sign and both directions work alike. Two
  // turns of 80 add up to 160: one step is taken and 40 remains. A turn of -150 scrolls three
  // lines down and leaves -30.
  const int steps = m_nWheelDelta / kWheelStep;
  if (steps == 0) return;
  m_nWheelDelta -= steps * kWheelStep;
  const CSourcePos scroll = GetScrollPos();
  ScrollTo(scroll.col, scroll.line - steps * kWheelLines);
}

template <class Char>
void CSourceViewMfc<Char>::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  this->OnSetFocus();
}

template <class Char>
void CSourceViewMfc<Char>::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  this->OnKillFocus();
}

template <class Char>
void CSourceViewMfc<Char>::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

template <class Char>
void CSourceViewMfc<Char>::scrollContentsBy(int, int) {
  // The whole viewport is repainted instead of having its pixels shifted, because a fixed margin
  // must stay where it is while the text moves.
  viewport()->update();
}

template <class Char>
void CSourceViewMfc<Char>::timerEvent(QTimerEvent* event) {
  if (event->timerId() == m_selectTimer.timerId()) {
    this->OnTimer();
  } else if (event->timerId() == m_caretTimer.timerId()) {
    m_bCaretOn = !m_bCaretOn;
    viewport()->update(CaretRect());
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

// Text an input method composed arrives as typed characters.
template <class Char>
void CSourceViewMfc<Char>::inputMethodEvent(QInputMethodEvent* event) {
  // Composed text comes without a key press, so modifiers left from an earlier key must not affect
  // it.
  this->SetModifiers(Qt::NoModifier);
  TypeText(event->commitString());
  event->accept();
}

// Tab is the editor's, not the dialog's.
template <class Char>
bool CSourceViewMfc<Char>::focusNextPrevChild(bool) {
  return false;
}

template <class Char>
void CSourceViewMfc<Char>::OnEditUndo() {
  if (m_pDoc && m_pDoc->CanUndo()) {
    // The flag marks the change as this view's own while the document carries it out, and has to
    // be cleared again on the way out.
    this->m_bOwnEdit = true;
    m_pDoc->Undo();
    this->m_bOwnEdit = false;
  }
}

template <class Char>
void CSourceViewMfc<Char>::OnEditRedo() {
  if (m_pDoc && m_pDoc->CanRedo()) {
    this->m_bOwnEdit = true;
    m_pDoc->Redo();
    this->m_bOwnEdit = false;
  }
}

template <class Char>
CSourcePos* CSourceViewMfc<Char>::GetPageStart(int page) {
  if (page < 0) return nullptr;
  if (std::size_t(page) >= m_pageStarts.size()) m_pageStarts.resize(std::size_t(page) + 1, CSourcePos{0, 0});
  return &m_pageStarts[std::size_t(page)];
}

// The other members are instantiated beside their definitions.
template class CSourceViewMfc<char16_t>;
template class CSourceViewMfc<char>;

}  // namespace editor
