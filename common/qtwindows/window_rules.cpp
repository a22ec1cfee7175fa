/*
 * Fits top-level windows to the available area of their screen at the moment the program shows
 * them. An event filter on the application object receives the Show events, leaves out windows the
 * toolkit places itself, and passes the rest on to be measured with their frames, shrunk and, if
 * the program chose their place, moved. InstallWindowRules also installs the help keys; the
 * application object must exist before it is called, because it owns the filter.
 */
#include "window_rules.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "help_window.h"
#include "screen_fit.h"

namespace qtwindows {
namespace {

bool PlacedByToolkit(const QWidget* window) {
  switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return true;
    default: break;
  }
  return window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
}

QScreen* ScreenOf(const QWidget* window) {
  // The centre may lie on no screen at all, as for a dialog placed at (3000, 2000); the window's
  // own screen is used then.
  if (QScreen* at = QGuiApplication::screenAt(window->frameGeometry().center())) return at;
  return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

void KeepOnScreen(QWidget* window) {
  QScreen* screen = ScreenOf(window);
  if (!screen) return;
  const QRect frame = window->frameGeometry();
  // FitInside works on frames but resize() takes the size without one, so the border is added to
  // the minimum and taken off the result.
  const QSize border = frame.size() - window->size();
  const QRect fitted = FitInside(frame, window->minimumSize() + border, screen->availableGeometry());
  if (fitted.size() != frame.size()) window->resize(fitted.size() - border);
  if (window->testAttribute(Qt::WA_Moved) && fitted.topLeft() != frame.topLeft()) window->move(fitted.topLeft());
}

// Sees each window's show before the window system does.
class WindowRules : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    // Spontaneous Show events come from the window system, not from the program's own show().
    if (event->type() != QEvent::Show || event->spontaneous()) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    if (widget && widget->isWindow() && !PlacedByToolkit(widget)) KeepOnScreen(widget);
    return false;
  }
};

}  // namespace

void InstallWindowRules() {
  qthelp::InstallHelpKeys();
  // The application owns the filter, and QPointer turns null when it is deleted, so a later
  // application object gets a filter of its own.
  static QPointer<WindowRules> rules;
  if (rules) return;
  rules = new WindowRules(qApp);
  qApp->installEventFilter(rules);
}

}  // namespace qtwindows
