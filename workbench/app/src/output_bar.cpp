/*
 * Collects output lines in a list inside a dock window and reports a double-clicked line through
 * errorLineChosen. AddLine appends at once but leaves scrolling to one queued ScrollToEnd, however
 * many lines arrive before it runs. The two free functions at the end hold the docking behaviour
 * and menu entries for any dock widget, with the caller keeping the area to return to.
 */
#include "output_bar.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>

#include "wbshell/commands.h"
#include "wbshell/tree_menu.h"

namespace wb {

COutputListBox::COutputListBox(QWidget* parent) : QListWidget(parent) {
  setObjectName("outputList");
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUniformItemSizes(true);
  // Stays disabled until AddLine brings the first line.
  setEnabled(false);
}

void COutputListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  // The base class runs first so that the selection reflects this click. The current item can
  // remain set without being selected, and is then not reported.
  if (QListWidgetItem* item = currentItem(); item && item->isSelected()) emit errorLineChosen(item->text());
}

COutputBar::COutputBar(QWidget* parent)
    : QDockWidget("Output Window", parent), list_(new COutputListBox(this)), metrics_(list_->font()) {
  setObjectName("outputBar");
  setWidget(list_);
  connect(list_, &COutputListBox::errorLineChosen, this, &COutputBar::errorLineChosen);
  connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
    // Floating reports no area; skipping it keeps the last real one for docking again.
    if (area != Qt::NoDockWidgetArea) dockedAt_ = area;
  });
}

void COutputBar::AddLine(const QString& text) {
  list_->setEnabled(true);
  list_->addItem(text);
  // Widths are measured in the font the list had at construction, so changing that font later
  // would make the extent wrong.
  lines_.Add(text.toStdString(), metrics_.horizontalAdvance(text));
  // A build appends many lines at once: scroll once they are all in.
  if (scrollPending_) return;
  scrollPending_ = true;
  QMetaObject::invokeMethod(this, &COutputBar::ScrollToEnd, Qt::QueuedConnection);
}

void COutputBar::ScrollToEnd() {
  scrollPending_ = false;
  list_->scrollToBottom();
  // The list's own range follows its widest item; the stored extent keeps
  // the slack for the longest line since the last reset.
  list_->horizontalScrollBar()->setMaximum(std::max(0, lines_.extent() - list_->viewport()->width()));
}

void COutputBar::ResetList() {
  list_->clear();
  lines_.Reset();
}

void COutputBar::ToggleDocking() { ToggleDockWidget(this, dockedAt_); }

QMenu* COutputBar::CreateContextMenu() {
  auto* menu = new QMenu(this);
  AddDockingEntries(menu, this, [this] { ToggleDocking(); });
  return menu;
}

void COutputBar::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  // popup returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void ToggleDockWidget(QDockWidget* dock, Qt::DockWidgetArea& dockedAt) {
  auto* frame = qobject_cast<QMainWindow*>(dock->parentWidget());
  if (!dock->isFloating()) {
    if (frame) dockedAt = frame->dockWidgetArea(dock);
    // With no area allowed, dragging the floating window cannot dock it; only this toggle can.
    dock->setAllowedAreas(Qt::NoDockWidgetArea);
    dock->setFloating(true);
    return;
  }
  // The areas are allowed again before the dock is put back where it was.
  dock->setAllowedAreas(Qt::AllDockWidgetAreas);
  if (frame) frame->addDockWidget(dockedAt, dock);
  dock->setFloating(false);
}

void AddDockingEntries(QMenu* menu, QDockWidget* dock, const std::function<void()>& toggle) {
  QAction* docking = menu->addAction(QString::fromStdString(DockingText(dock->isFloating())));
  docking->setData(kCmdDockingView);
  QObject::connect(docking, &QAction::triggered, dock, toggle);
  QAction* hide = menu->addAction(kHideText);
  hide->setData(kCmdHideBar);
  QObject::connect(hide, &QAction::triggered, dock, &QDockWidget::hide);
}

}  // namespace wb
