#include "debugwinqt/window_frame.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The frame holding 'window', else the window itself.
QWidget* WindowFrame(QWidget* window) {
  auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  return sub ? static_cast<QWidget*>(sub) : window;
}

}  // namespace

void ShowFramed(QWidget* window) {
  window->show();
  QWidget* frame = WindowFrame(window);
  if (frame->isMinimized()) frame->showNormal();
  frame->show();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
  frame->raise();
}

void HideFramed(QWidget* window) { WindowFrame(window)->hide(); }
