// Finding windows, buttons, fields and actions, and working them as a user
// would.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include "qeltest/gui.h"

namespace qeltest {
namespace {

// Class and object name, or the window title for a widget without a name: a dialog titled "Shot"
// reads QDialog "Shot".
QString describe(const QObject* o) {
  if (!o) return "(none)";
  QString name = o->objectName();
  if (auto* w = qobject_cast<const QWidget*>(o); w && name.isEmpty()) name = w->windowTitle();
  return QString("%1 \"%2\"").arg(o->metaObject()->className(), name);
}

// What a user reads on an item: without the '&' marks and the shortcut text.
QString plain(QString text) {
  // "&Save\tCtrl+S" becomes "Save". A doubled '&&' goes too, so both sides of a comparison have to
  // pass through here.
  text = text.section('\t', 0, 0);
  return text.remove('&');
}

bool usable(const QWidget* w, const char* what) {
  // Null adds no failure here: click() and type_text() report it in their own words first.
  if (!w) return false;
  // Visibility is judged relative to the widget's own window, so a button on a dialog not yet
  // shown can be clicked, while one hidden itself or inside a hidden parent cannot.
  if (!w->isVisibleTo(w->window())) {
    ADD_FAILURE() << what << " " << describe(w).toStdString() << " is hidden";
    return false;
  }
  if (!w->isEnabled()) {
    ADD_FAILURE() << what << " " << describe(w).toStdString() << " is disabled";
    return false;
  }
  return true;
}

}  // namespace

void report_missing(const QObject* root, const QString& name, const char* type) {
  ADD_FAILURE() << "no " << type << " \"" << name.toStdString() << "\" in " << describe(root).toStdString();
}

// The active window, if visible, comes last; the others keep the order in which Qt lists them.
std::vector<QWidget*> visible_windows() {
  std::vector<QWidget*> found;
  QWidget* active = QApplication::activeWindow();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != active) found.push_back(w);
  if (active && active->isVisible()) found.push_back(active);
  return found;
}

bool click(QAbstractButton* button) {
  if (!button) {
    ADD_FAILURE() << "no button to click";
    return false;
  }
  if (!usable(button, "button")) return false;
  // Returns only after the directly connected slots have run. If one of them opens a dialog with
  // exec(), this call waits for it, so the when_modal step must be armed beforehand.
  button->click();
  return true;
}

bool on_screen(QWidget* window) {
  if (!window || !window->isVisible()) {
    ADD_FAILURE() << describe(window).toStdString() << " is not shown";
    return false;
  }
  // The frame counts too, so a title bar beyond the edge fails the check.
  const QRect frame = window->frameGeometry();
  const QScreen* screen = window->screen();
  // Without a screen the area is a null rectangle, which contains nothing, and the check fails.
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // The frame must lie wholly inside: in an area of 800 x 600 at the origin, a frame at x 700 that
  // is 200 wide would end at 900 and fails.
  if (area.contains(frame)) return true;
  auto text = [](const QRect& r) {
    return QString("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
  };
  ADD_FAILURE() << describe(window).toStdString() << " at " << text(frame) << " is not inside the screen's "
                << text(area);
  return false;
}

bool click(const QObject* root, const QString& name) {
  return click(find<QAbstractButton>(root, name));
}

bool type_text(QWidget* field, const QString& text) {
  if (!field) {
    ADD_FAILURE() << "no field to type \"" << text.toStdString() << "\" into";
    return false;
  }
  // Keys reach only a field on a shown window.
  if (!field->isVisible()) {
    ADD_FAILURE() << "field " << describe(field).toStdString() << " is not shown";
    return false;
  }
  if (!usable(field, "field")) return false;
  // The first key replaces the selected text. Other kinds of field keep what they hold and take
  // the keys at their cursor.
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
  QTest::keyClicks(field, text);
  return true;
}

QAction* find_action(const QWidget* root, const QString& text) {
  const QString wanted = plain(text);
  // The root's own actions come before those of its child widgets, and the first match wins. A
  // null root leaves the list empty and ends in the failure below.
  QList<QAction*> actions = root ? root->actions() : QList<QAction*>();
  if (root)
    for (const QWidget* w : root->findChildren<QWidget*>()) actions += w->actions();
  for (QAction* a : actions)
    if (plain(a->text()) == wanted) return a;
  ADD_FAILURE() << "no action \"" << text.toStdString() << "\" in " << describe(root).toStdString();
  return nullptr;
}

bool choose(QMenu* menu, const QString& text) {
  QAction* a = find_action(menu, text);
  // A menu whose item cannot be chosen is closed, as a user would close it,
  // so that the exec() that opened it returns.
  if (!a) {
    menu->close();
    return false;
  }
  if (!a->isEnabled() || !a->isVisible()) {
    ADD_FAILURE() << "menu item \"" << text.toStdString() << "\" cannot be chosen";
    menu->close();
    return false;
  }
  // Return triggers the active action through the menu's own key handling, so the exec() showing
  // the menu returns that action.
  menu->setActiveAction(a);
  QTest::keyClick(menu, Qt::Key_Return);
  return true;
}

}  // namespace qeltest
