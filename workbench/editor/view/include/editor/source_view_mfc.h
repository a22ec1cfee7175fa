// The editor window: a QAbstractScrollArea painted in fixed cells that routes
// its events to the editing core (CSourceView), and adds what needs the
// window system: scroll bars, the caret, the wheel, text drag and drop
// within and between documents, the shared find and replace dialog,
// printing, and the error message box.
#pragma once
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <functional>
#include <vector>

#include "editor/source_doc_mfc.h"
#include "editor/source_view.h"

class QMimeData;
class QPrinter;

namespace editor {

// How a drag runs: QDrag by default; tests put a runner in its place that
// delivers the drag events to a target (the offscreen platform has no drag).
using CSourceDragRunner = std::function<Qt::DropAction(QMimeData* data, Qt::DropActions allowed, QWidget* source)>;
void SetDragRunner(CSourceDragRunner runner);

template <class Char>
class CSourceViewMfc : public QAbstractScrollArea, public CSourceView<Char> {
 public:
  using typename CSourceView<Char>::Doc;
  using typename CSourceView<Char>::String;

  // A document given here is cleared and shown by the new window.
  explicit CSourceViewMfc(QWidget* parent = nullptr, CSourceDocMfc<Char>* attachDoc = nullptr);
  ~CSourceViewMfc() override;

  void SetDocument(CSourceDocMfc<Char>* doc);
  CSourceDocMfc<Char>* GetDocument() const { return m_pDoc; }
  // Layout and repaint after the document was filled.
  void OnInitialUpdate();

  Doc* GetSourceDoc() const override;
  CSourcePos GetScrollPos() const override;
  void ScrollTo(int col, int line) override;
  void ReportError(int command, int docError, int viewError) override;
  void UpdateScrollBars() override;
  CSourcePos* GetPageStart(int page) override;
  int PrintPageDecoration(int page, QPainter& painter, const QRect& rect) override;
  QSize ClientSize() const override;
  void InvalidateRows(int firstLine, int lastLine) override;
  void InvalidateAll() override;
  void PlaceCaret() override;
  void SetMouseCursor(bool arrow) override;
  void HideMouseCursor() override;
  void SetSelectTimer(bool on) override;

  void OnEditUndo();
  void OnEditRedo();
  // Opens the shared find dialog (or its replace form) over this view.
  void OpenFindDialog(bool findOnly);
  // Searches again with the shared search state; shows the not-found message.
  bool FindNext();
  // Asked when a search reaches the end (or the start): true searches on
  // from the other end. The base does not wrap.
  virtual bool ConfirmSearchWrap(const QString& searchText);
  // Prints the document (or the selected lines) on the printer; false when
  // it could not (the user has been told).
  bool Print(QPrinter& printer, bool selectionOnly);
  // The print dialog, then printing.
  void FilePrint();
  int GetPrintLineHeight() const { return this->m_nPrintLineHeight; }
  QRect GetPrintRect() const { return m_rectPrint; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void timerEvent(QTimerEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  bool HandleShortcut(QKeyEvent* event);
  QRect CaretRect() const;
  void TypeText(const QString& text);
  void StartDrag();
  bool OverOwnDrag(CSourcePos pos) const;
  void SetDropPos(CSourcePos pos);
  void AutoScrollTowards(QPoint point);
  void OnFindCommand(int command);
  bool FindFrom(CSourcePos start, const QString& text);
  void Replace(const QString& text, const QString& replacement);
  void ReplaceAll(const QString& text, const QString& replacement);
  void NotFound(const QString& text);
  void MoveDialogAway();
  bool PrintPage(int page, bool draw, QPainter& painter, const QRect& rect, bool selectionOnly);
  void DrawWrapMark(QPainter& painter, int x, int y);

  QString m_strNotFound;
  std::vector<CSourcePos> m_pageStarts;  // by page number; line -1: no such page
  QRect m_rectPrint;
  bool m_bDroppedHere = false;
  int m_nDragEffect = 0;  // 0 none, 1 copy, 2 move
  CSourcePos m_dropPos = kNoPos;
  CSourceDocMfc<Char>* m_pAttachDoc = nullptr;
  int m_nWheelDelta = 0;

  CSourceDocMfc<Char>* m_pDoc = nullptr;
  QBasicTimer m_selectTimer;
  QBasicTimer m_caretTimer;
  bool m_bCaretOn = true;
  QRect m_caretRect;  // where the caret was last drawn
  bool m_bCaretSuppressed = false;  // while a drag of this process is over the view
  bool m_bDragPending = false;      // the button went down inside the selection
  QPoint m_dragPress;
  bool m_bSelectionOnlyPrint = false;
};

extern template class CSourceViewMfc<char16_t>;
extern template class CSourceViewMfc<char>;

}  // namespace editor
