/*
 * Opens documents in shown windows, feeds them synthetic input and clears the shared state between
 * tests. Input goes straight to a widget through Qt's event dispatch, so an event has been handled
 * when the call returns and a test can check the document at once. Keys go to the first window,
 * while mouse helpers take the window as an argument and send to its viewport. Drags out of a
 * selection need DropOn first, because it installs the runner that plays the window system's part.
 */
#include "view_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include "editor/find_dialog.h"
#include "platform/text.h"

namespace editor::test {

void ViewTest::SetUp() {
  GuiTest::SetUp();
  // The settings and the clipboard outlive a test, so both start afresh here.
  ViewSettings() = CSourceViewSettings();
  QApplication::clipboard()->clear();
}

void ViewTest::TearDown() {
  // The dialog goes while the views still exist, and views go before the documents they were given
  // by plain pointer.
  if (FindState().dialog) delete FindState().dialog.data();
  FindState() = CSourceFindState();
  SetDragRunner(nullptr);
  view2.reset();
  doc2.reset();
  view.reset();
  doc.reset();
  GuiTest::TearDown();
}

void ViewTest::Fill(CSourceDoc<char16_t>& d, std::u16string_view text) {
  d.Clear();
  d.InsertText(0, 0, text);
  // Inserting the text is itself an edit, so the undo list and the modified flag are cleared after
  // it; a test then starts with nothing to undo.
  d.ClearUndo();
  d.SetModified(false);
}

std::string ViewTest::Lines(const CSourceDoc<char16_t>& d) {
  std::string out;
  // The bar goes between lines, not after the last: "a" and "b" give "a|b".
  for (int i = 0; i < d.GetLineCount(); ++i) out += (i ? "|" : "") + plat::U16ToUtf8(d.LineText(i));
  return out;
}

static void Show(WView& v, QSize size) {
  v.resize(size);
  v.show();
  v.activateWindow();
  v.setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&v));
}

WView& ViewTest::Open(std::u16string_view text, QSize size) {
  doc = std::make_unique<WDoc>();
  Fill(*doc, text);
  view = std::make_unique<WView>();
  view->SetDocument(doc.get());
  Show(*view, size);
  return *view;
}

WView& ViewTest::OpenSecond(std::u16string_view text) {
  doc2 = std::make_unique<WDoc>();
  Fill(*doc2, text);
  view2 = std::make_unique<WView>();
  view2->SetDocument(doc2.get());
  Show(*view2, {640, 400});
  // Needs Open to have run: the first window gets the activation and focus back.
  view->activateWindow();
  view->setFocus();
  return *view2;
}

QPoint ViewTest::Edge(const WView& v, CSourcePos pos) const {
  const QPoint p = v.PosToPoint(pos);
  // A cell at (80, 32) gives (81, 36), just inside its left edge and below the row's top.
  return {p.x() + 1, p.y() + 4};
}

QPoint ViewTest::At(const WView& v, CSourcePos pos) const {
  const QPoint p = v.PosToPoint(pos);
  const QPoint next = v.PosToPoint({pos.col + 1, pos.line});
  // A cell from x 80 to 88 gives 83, just left of the middle. A tab's cell is as wide as its
  // blanks, so its middle moves with it.
  return {(p.x() + next.x()) / 2 - 1, p.y() + 4};
}

void ViewTest::Key(int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(view.get(), Qt::Key(key), modifiers);
}

void TypeInto(QWidget* target, const QString& text) {
  for (QChar ch : text) {
    // The key code is 0 and the text alone carries the character; a surrogate pair arrives as two
    // presses.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &release);
  }
}

void ViewTest::Type(const QString& text) { TypeInto(view.get(), text); }

static void SendMouse(QWidget* target, QEvent::Type type, QPoint point, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  QMouseEvent event(type, QPointF(point), QPointF(target->mapToGlobal(point)), button, buttons, modifiers);
  QApplication::sendEvent(target, &event);
}

void ViewTest::Press(WView& v, QPoint point, Qt::KeyboardModifiers modifiers) {
  SendMouse(v.viewport(), QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void ViewTest::Move(WView& v, QPoint point, Qt::KeyboardModifiers modifiers) {
  // No button changed, but the left one is held, which makes the movement a drag.
  SendMouse(v.viewport(), QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton, modifiers);
}

void ViewTest::Release(WView& v, QPoint point, Qt::KeyboardModifiers modifiers) {
  SendMouse(v.viewport(), QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton, modifiers);
}

void ViewTest::DoubleClick(WView& v, QPoint point) {
  // The order Qt delivers: a full click, then the double-click event in place of the second press.
  Press(v, point);
  Release(v, point);
  SendMouse(v.viewport(), QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  Release(v, point);
}

void ViewTest::Drag(WView& v, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers) {
  Press(v, from, modifiers);
  Move(v, to, modifiers);
  Release(v, to, modifiers);
}

void ViewTest::DragSelection(WView& v, QPoint inside) {
  // With rows 16 pixels high this is 88 pixels further down. The row height is read from row 1's
  // top, so the view must be scrolled to the top.
  const QPoint below(inside.x(), inside.y() + 3 * v.PosToPoint({0, 1}).y() + 40);
  Press(v, inside);
  Move(v, below);
  Release(v, below);
}

void DropOn(WView* target, QPoint point, Qt::KeyboardModifiers modifiers) {
  // The runner keeps the plain pointer, so the target must live until the runner is replaced or
  // cleared.
  SetDragRunner([target, point, modifiers](QMimeData* data, Qt::DropActions allowed, QWidget*) {
    QWidget* viewport = target->viewport();
    QDragEnterEvent enter(point, allowed, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, allowed, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &move);
    // A refused move ends as a leave without a drop.
    if (!move.isAccepted()) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(viewport, &leave);
      return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(point), allowed, data, Qt::LeftButton, modifiers);
    // The drop carries the action the move settled on, so the source learns whether to remove its
    // text.
    drop.setDropAction(move.dropAction());
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  });
}

}  // namespace editor::test
