#include "debugwinqt/window_frame.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The frame holding 'window', else the window itself.
QWidget* WindowFrame(QWidget* window) {
  auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  return sub ? static_cast<QWidget*>(sub) : window;
}

// The shown window that was active last before 'leaving', or none.
QMdiSubWindow* NextShown(QMdiArea& area, const QMdiSubWindow* leaving) {
  const QList<QMdiSubWindow*> order = area.subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (*it != leaving && (*it)->isVisible()) return *it;
  return nullptr;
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

void HideFramed(QWidget* window) {
  QWidget* frame = WindowFrame(window);
  auto* sub = qobject_cast<QMdiSubWindow*>(frame);
  QMdiArea* area = sub ? sub->mdiArea() : nullptr;
  // Handed over while this one is still shown, so a maximised area stays so.
  if (area && area->activeSubWindow() == sub) area->setActiveSubWindow(NextShown(*area, sub));
  frame->hide();
}
