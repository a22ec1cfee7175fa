/*
 * Shows the task tree as Qt widget items and turns user actions into callbacks. Attach binds a
 * TaskTree and adds its root; after that ItemInserted, ItemChanged and ItemRemoving bring tree
 * changes to the widgets, while expanding or collapsing a widget goes back through
 * TaskTree::SetExpanded. widgets_ and items_ map between the two sides in opposite directions and
 * must be changed together. Opening, selecting and task commands go to function members that may
 * be left empty, as each is tested before its call.
 */
#include "debugwinqt/tasks_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <map>

#include "debugwin/task_pictures.h"
#include "debugwinqt/window_frame.h"

namespace {

constexpr int kPictureSize = 16;

struct PictureLook {
  int picture;
  QColor colour;
  bool round;
};

// Folders and files in earth tones, tasks in the colour of their state.
constexpr PictureLook kPictureLooks[] = {
    {kPicRootClosed, {150, 110, 40}, false},     {kPicRootOpen, {200, 160, 60}, false},
    {kPicProgramClosed, {60, 90, 170}, false},   {kPicProgramOpen, {100, 140, 220}, false},
    {kPicSourceClosed, {230, 230, 230}, false},  {kPicSourceFailed, {230, 80, 80}, false},
    {kPicSourceOpen, {250, 250, 160}, false},    {kPicProgramNoSymbols, {150, 150, 150}, false},
    {kPicTaskExecuting, {40, 170, 60}, true},    {kPicTaskSteppingNext, {60, 160, 200}, true},
    {kPicTaskKilled, {120, 0, 0}, true},         {kPicTaskPaused, {240, 200, 0}, true},
    {kPicTaskSteppingInto, {60, 120, 200}, true}, {kPicTaskSteppingOut, {90, 90, 200}, true},
    {kPicTaskStopped, {110, 110, 110}, true},
};

// The context menu's entries after "&Open"; a null text is a separator.
struct TreeMenuEntry {
  const char* text;
  void (TasksWindow::*tree)();  // the window's own, or
  DebugCommand command;         // a task command of the main frame
};

// Separators and entries with a tree method never use their command value, because
// BuildContextMenu tests text first and tree second; NextStatement only fills the field there.
constexpr TreeMenuEntry kTreeMenu[] = {
    {nullptr, nullptr, DebugCommand::NextStatement},
    {"&Expand Tasks Tree", &TasksWindow::ExpandAll, DebugCommand::NextStatement},
    {"E&xpand to &Tasks", &TasksWindow::ExpandToTasks, DebugCommand::NextStatement},
    {"Co&llapse Tree", &TasksWindow::CollapseAll, DebugCommand::NextStatement},
    {"&Call Stack...", nullptr, DebugCommand::CallStack},
    {"&Next Statement", nullptr, DebugCommand::NextStatement},
    {nullptr, nullptr, DebugCommand::NextStatement},
    {"&Inspect Variable...", nullptr, DebugCommand::Inspect},
};

}  // namespace

// Each picture is drawn once and then served from the map, so this must run on the GUI thread like
// other pixmap work. A number without a look gives a transparent icon, which is cached as well.
QIcon TreePictureIcon(int picture) {
  static std::map<int, QIcon> icons;
  auto found = icons.find(picture);
  if (found != icons.end()) return found->second;
  QPixmap pixmap(kPictureSize, kPictureSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  for (const PictureLook& look : kPictureLooks)
    if (look.picture == picture) {
      p.setBrush(look.colour);
      if (look.round)
        p.drawEllipse(2, 2, 12, 12);
      else
        p.drawRect(2, 3, 12, 10);
    }
  // The painter has to let go of the pixmap before the icon copies it.
  p.end();
  return icons.emplace(picture, QIcon(pixmap)).first->second;
}

TasksWindow::TasksWindow(QWidget* parent) : QTreeWidget(parent) {
  setWindowTitle(QStringLiteral("Tasks"));
  setHeaderHidden(true);
  setRootIsDecorated(true);
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* w, int) {
    if (CTaskTreeItem* item = TreeItem(w); item && openItem) openItem(*item);
  });
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* w, QTreeWidgetItem*) {
    CTaskTreeItem* item = TreeItem(w);
    if (!item || !taskSelected) return;
    if (item->kind == TreeItemKind::Task) taskSelected(*item->task);
    // A source item reports the task of its parent; under a parent without a task nothing is
    // reported.
    if (item->kind == TreeItemKind::Source && item->parent->task) taskSelected(*item->parent->task);
  });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* w) {
    if (CTaskTreeItem* item = TreeItem(w); item && tree_) tree_->SetExpanded(*item, true);
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* w) {
    if (CTaskTreeItem* item = TreeItem(w); item && tree_) tree_->SetExpanded(*item, false);
  });
}

// The address is kept, so the tree has to outlive its use here. Attach must come before the first
// insertion, since ItemInserted drops an item whose parent has no widget.
void TasksWindow::Attach(TaskTree& tree) {
  tree_ = &tree;
  auto* root = new QTreeWidgetItem(this, QStringList(QString::fromStdU16String(tree.Root().text)));
  root->setIcon(0, TreePictureIcon(tree.Root().picture));
  widgets_[&tree.Root()] = root;
  items_[root] = &tree.Root();
}

QTreeWidgetItem* TasksWindow::WidgetItem(const CTaskTreeItem* item) const {
  auto it = widgets_.find(item);
  return it == widgets_.end() ? nullptr : it->second;
}

CTaskTreeItem* TasksWindow::TreeItem(const QTreeWidgetItem* item) const {
  auto it = items_.find(item);
  return it == items_.end() ? nullptr : it->second;
}

void TasksWindow::ItemInserted(CTaskTreeItem& item) {
  QTreeWidgetItem* parent = WidgetItem(item.parent);
  if (!parent) return;
  // The item must already be among its parent's children: its position there becomes the widget's
  // position, so a new third child goes in at index 2.
  auto& siblings = item.parent->children;
  int index = 0;
  while (index < static_cast<int>(siblings.size()) && siblings[static_cast<std::size_t>(index)].get() != &item) ++index;
  auto* w = new QTreeWidgetItem(QStringList(QString::fromStdU16String(item.text)));
  w->setIcon(0, TreePictureIcon(item.picture));
  parent->insertChild(index, w);
  widgets_[&item] = w;
  items_[w] = &item;
}

// Clears the whole subtree from both maps. The items_ entry goes first because its key is looked
// up through widgets_.
void TasksWindow::Forget(CTaskTreeItem& item) {
  for (auto& c : item.children) Forget(*c);
  if (QTreeWidgetItem* w = WidgetItem(&item)) items_.erase(w);
  widgets_.erase(&item);
}

void TasksWindow::ItemRemoving(CTaskTreeItem& item) {
  QTreeWidgetItem* w = WidgetItem(&item);
  // Deleting the widget also deletes its child widgets, so the entire subtree leaves the maps
  // first; otherwise they would keep dangling pointers.
  Forget(item);
  delete w;
}

void TasksWindow::ItemChanged(CTaskTreeItem& item) {
  if (QTreeWidgetItem* w = WidgetItem(&item)) w->setIcon(0, TreePictureIcon(item.picture));
}

void TasksWindow::ForgetTask(CDebugTask& task) {
  if (forgetTask) forgetTask(task);
}

std::unique_ptr<QMenu> TasksWindow::BuildContextMenu(QPoint point) {
  QTreeWidgetItem* hit = itemAt(point);
  // Selecting first lets taskSelected run for the item under the pointer before taskCommandEnabled
  // is asked below.
  if (hit) setCurrentItem(hit);
  CTaskTreeItem* item = TreeItem(hit);
  auto menu = std::make_unique<QMenu>(this);
  QAction* open = menu->addAction(QStringLiteral("&Open"));
  open->setEnabled(item && item->kind == TreeItemKind::Source);
  connect(open, &QAction::triggered, this, [this, hit] {
    if (!hit) return;
    hit->setExpanded(!hit->isExpanded());
    if (CTaskTreeItem* target = TreeItem(hit); target && openItem) openItem(*target);
  });
  for (const TreeMenuEntry& entry : kTreeMenu) {
    if (!entry.text) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(entry.text));
    if (entry.tree) {
      connect(action, &QAction::triggered, this, entry.tree);
      continue;
    }
    const DebugCommand command = entry.command;
    action->setEnabled(taskCommandEnabled && taskCommandEnabled(command));
    connect(action, &QAction::triggered, this, [this, command] {
      if (taskCommand) taskCommand(command);
    });
  }
  return menu;
}

void TasksWindow::contextMenuEvent(QContextMenuEvent* event) {
  // itemAt expects viewport coordinates, hence the mapping. exec blocks, so the menu owned by the
  // temporary pointer lives until it closes.
  BuildContextMenu(viewport()->mapFromGlobal(event->globalPos()))->exec(event->globalPos());
}

void TasksWindow::ExpandAll() {
  show();
  SetExpandedFrom(topLevelItem(0), [](const CTaskTreeItem&) { return true; });
}

void TasksWindow::ExpandToTasks() {
  show();
  SetExpandedFrom(topLevelItem(0), [](const CTaskTreeItem& item) { return item.kind != TreeItemKind::Task; });
}

void TasksWindow::CollapseAll() {
  show();
  SetExpandedFrom(topLevelItem(0), [](const CTaskTreeItem&) { return false; });
}

// Parents first: an item's expansion resets its children's in the tree, so
// each child is set after its parent; each change reaches the tree's pictures.
void TasksWindow::SetExpandedFrom(QTreeWidgetItem* widget, const std::function<bool(const CTaskTreeItem&)>& open) {
  CTaskTreeItem* item = TreeItem(widget);
  if (!item) return;
  const bool expand = open(*item) && widget->childCount() > 0;
  // An item without children is never set as expanded. A widget whose state changes reports it to
  // the tree through its signal; one already in the wanted state sends none, so the tree is told
  // directly.
  if (widget->isExpanded() != expand) widget->setExpanded(expand);
  else if (tree_) tree_->SetExpanded(*item, expand);
  for (int i = 0; i < widget->childCount(); ++i) SetExpandedFrom(widget->child(i), open);
}

void TasksWindow::closeEvent(QCloseEvent* event) {
  // Refusing the close keeps the window and its maps alive; it is only hidden, along with its
  // frame.
  event->ignore();
  HideFramed(this);
}
