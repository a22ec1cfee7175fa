/*
 * Shows the project as a tree in a docking window and turns mouse, keyboard and menu input into
 * signals. CProjectBar owns the item model for its whole life, while the tree view exists only
 * while a project is shown; ShowTree fills both from a TreeNode, and TakeExpanded writes the
 * expanded state back. The tree decides by item labels which commands apply and emits them, and
 * the bar passes them on. root_ and current_ are set only while tree_ exists, and code that has
 * checked one of them uses tree_ unchecked.
 */
#include "project_bar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

#include "output_bar.h"
#include "wbshell/commands.h"
#include "wbshell/tree_menu.h"

namespace wb {
namespace {

// Item data slot for the project entry, kept apart from the display text because a label such as
// "Project demo" is not the entry itself.
constexpr int kEntryRole = Qt::UserRole + 1;
// The narrowest the bar goes, in characters: its title, and an
// application's name under the project.
constexpr int kUsableChars = 32;

// The tree's six images, by the index the shell's rules give.
QIcon Image(int index) {
  static const QStyle::StandardPixmap kImages[] = {
      QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon, QStyle::SP_FileDialogDetailedView,
      QStyle::SP_FileIcon,      QStyle::SP_DriveHDIcon, QStyle::SP_FileLinkIcon,
  };
  // Filled on first use, since the standard icons come from the application's style, which needs a
  // running QApplication. The index must be 0 to 5; it is not checked here.
  static QIcon icons[6];
  if (icons[index].isNull()) icons[index] = QApplication::style()->standardIcon(kImages[index]);
  return icons[index];
}

// Backslashes are turned first because Qt splits paths at "/" only on some platforms.
// "C:\work\demo.v2.prj" becomes "C:/work/demo.v2.prj" and gives "demo.v2", as only the last suffix
// is dropped.
QString Stem(const QString& path) { return QFileInfo(QString(path).replace('\\', '/')).completeBaseName(); }

}  // namespace

CProjectTreeCtrl::CProjectTreeCtrl(QWidget* parent) : QTreeView(parent) {
  setObjectName("projectTree");
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setEditTriggers(NoEditTriggers);
  // Double click is used to open an entry, so it must not fold or unfold the node as well.
  setExpandsOnDoubleClick(false);
  connect(this, &QTreeView::expanded, this, [this] { RefreshImages(); });
  connect(this, &QTreeView::collapsed, this, [this] { RefreshImages(); });
}

QString CProjectTreeCtrl::GetSelectedText() const {
  QModelIndex index = currentIndex();
  // The current item can stay set after the selection is cleared, so both are tested.
  // GetSelectedEntry asks only for the current item.
  return index.isValid() && selectionModel()->isSelected(index) ? index.data().toString() : QString();
}

QString CProjectTreeCtrl::GetSelectedEntry() const {
  QModelIndex index = currentIndex();
  return index.isValid() ? index.data(kEntryRole).toString() : QString();
}

void CProjectTreeCtrl::RefreshImages() {
  auto* m = qobject_cast<QStandardItemModel*>(model());
  if (!m) return;
  std::function<void(QStandardItem*)> walk = [&](QStandardItem* item) {
    // The icon depends on the label, on having children and on being open, so this walk is
    // repeated after items are added and after nodes expand or collapse.
    bool open = isExpanded(item->index());
    item->setIcon(Image(TreeImage(item->text().toStdString(), item->hasChildren(), open)));
    for (int i = 0; i < item->rowCount(); ++i) walk(item->child(i));
  };
  for (int i = 0; i < m->rowCount(); ++i) walk(m->item(i));
}

QMenu* CProjectTreeCtrl::CreateContextMenu(const QModelIndex& index, bool floating, bool busy) {
  auto* menu = new QMenu(this);
  if (index.isValid()) {
    NodeKind kind = KindOfLabel(index.data().toString().toStdString());
    for (int command : TreeMenuCommands(kind)) {
      if (command == kCmdNone) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(QString::fromStdString(TreeMenuText(command, kind)));
      a->setData(command);
      // Only the node's own commands are greyed while busy; the docking and hide entries added
      // below stay usable.
      a->setEnabled(!busy);
      connect(a, &QAction::triggered, this, [this, command] { emit commandChosen(command); });
    }
  }
  QAction* docking = menu->addAction(QString::fromStdString(DockingText(floating)));
  docking->setData(kCmdDockingView);
  connect(docking, &QAction::triggered, this, &CProjectTreeCtrl::dockToggle);
  QAction* hide = menu->addAction(kHideText);
  hide->setData(kCmdHideBar);
  connect(hide, &QAction::triggered, this, &CProjectTreeCtrl::hideRequested);
  return menu;
}

void CProjectTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
  QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
  // Makes the clicked item current before the menu opens, so that a command chosen from it finds
  // that item through GetSelectedText or GetSelectedEntry.
  if (index.isValid()) setCurrentIndex(index);
  auto* bar = qobject_cast<CProjectBar*>(parentWidget());
  QMenu* menu = CreateContextMenu(index, bar && bar->isFloating(), bar && bar->busy());
  // popup returns at once, so the menu cannot be deleted here; it deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void CProjectTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  QModelIndex index = currentIndex();
  if (index.isValid()) emit openEntry(index.data(kEntryRole).toString());
  RefreshImages();
}

void CProjectTreeCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    NodeKind kind = KindOfLabel(GetSelectedText().toStdString());
    // The project root and folders cannot be deleted by key. Both keys are consumed even when
    // nothing is emitted, so the base class does not see them.
    if (!GetSelectedText().isEmpty() && kind != NodeKind::Project && kind != NodeKind::Folder)
      emit commandChosen(kCmdTreeDelete);
    return;
  }
  QTreeView::keyPressEvent(event);
}

CProjectBar::CProjectBar(QWidget* parent) : QDockWidget("Project Window", parent), model_(new QStandardItemModel(this)) {
  setObjectName("projectBar");
  // Without a project the bar is empty: it keeps room for its title and the
  // next project's names all the same.
  setMinimumWidth(fontMetrics().averageCharWidth() * kUsableChars);
  connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
    // A report of no area is ignored, so dockedAt_ keeps the last real side for ToggleDocking to
    // return to.
    if (area != Qt::NoDockWidgetArea) dockedAt_ = area;
  });
}

QStandardItem* CProjectBar::AddItem(QStandardItem* parent, const QString& text, const QString& entry) {
  auto* item = new QStandardItem(text);
  item->setData(entry, kEntryRole);
  if (parent) parent->appendRow(item);
  else model_->appendRow(item);
  return item;
}

// The tree is made once and reused for later projects; its model is set before the selection model
// is connected, because setModel installs a new selection model. Clearing the model deletes its
// items, so root_ and current_ are replaced straight afterwards.
void CProjectBar::SetProjectRoot(const QString& path) {
  if (!tree_) {
    tree_ = new CProjectTreeCtrl(this);
    tree_->setModel(model_);
    setWidget(tree_);
    connect(tree_, &CProjectTreeCtrl::dockToggle, this, &CProjectBar::ToggleDocking);
    connect(tree_, &CProjectTreeCtrl::hideRequested, this, &QDockWidget::hide);
    connect(tree_, &CProjectTreeCtrl::commandChosen, this, &CProjectBar::treeCommand);
    connect(tree_, &CProjectTreeCtrl::openEntry, this, &CProjectBar::openEntry);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &CProjectBar::selectionChanged);
  }
  model_->clear();
  root_ = AddItem(nullptr, "Project " + Stem(path), path);
  current_ = root_;
  tree_->clearSelection();
  tree_->setCurrentIndex(QModelIndex());
}

void CProjectBar::AddApplication(const QString& programPath) {
  if (!root_) return;
  // The new node becomes current_, so the program file added next, and files added later through
  // AddFileItem, go under it until another application or group is added.
  current_ = AddItem(root_, "Application " + Stem(programPath), programPath);
  AddFileItem(programPath);
}

void CProjectBar::AddFileItem(const QString& path) {
  if (!current_) return;
  AddItem(current_, path, path);
  tree_->RefreshImages();
}

void CProjectBar::AddGroup(const QString& text) {
  if (!root_) return;
  current_ = AddItem(root_, text, text);
  tree_->scrollTo(current_->index());
  tree_->RefreshImages();
}

void CProjectBar::DeleteTree() {
  model_->clear();
  // Clearing the model has just deleted the items these pointed to.
  root_ = current_ = nullptr;
  // Deferred, so that a handler of one of the tree's own signals can call this while the tree is
  // still on the call stack.
  if (tree_) tree_->deleteLater();
  tree_ = nullptr;
  setWidget(nullptr);
}

void CProjectBar::ShowTree(const TreeNode& root) {
  if (root.label.empty()) {
    DeleteTree();
    return;
  }
  SetProjectRoot(QString::fromStdString(root.entry));
  // Replaces the label SetProjectRoot derived from the path with the one the model gives.
  root_->setText(QString::fromStdString(root.label));
  std::function<void(QStandardItem*, const TreeNode&)> add = [&](QStandardItem* item, const TreeNode& node) {
    for (const TreeNode& child : node.children)
      add(AddItem(item, QString::fromStdString(child.label), QString::fromStdString(child.entry)), child);
  };
  add(root_, root);
  // Runs after all items exist and pairs items with nodes by position; the double bound stops at
  // the shorter list should the two differ.
  std::function<void(QStandardItem*, const TreeNode&)> expand = [&](QStandardItem* item, const TreeNode& node) {
    tree_->setExpanded(item->index(), node.expanded);
    for (int i = 0; i < item->rowCount() && i < static_cast<int>(node.children.size()); ++i)
      expand(item->child(i), node.children[static_cast<std::size_t>(i)]);
  };
  expand(root_, root);
  tree_->RefreshImages();
}

void CProjectBar::TakeExpanded(TreeNode& root) const {
  // Without a tree the expanded flags in 'root' stay as they were.
  if (!tree_ || !root_) return;
  std::function<void(QStandardItem*, TreeNode&)> take = [&](QStandardItem* item, TreeNode& node) {
    node.expanded = tree_->isExpanded(item->index());
    for (int i = 0; i < item->rowCount() && i < static_cast<int>(node.children.size()); ++i)
      take(item->child(i), node.children[static_cast<std::size_t>(i)]);
  };
  take(root_, root);
}

void CProjectBar::ToggleDocking() { ToggleDockWidget(this, dockedAt_); }

void CProjectBar::contextMenuEvent(QContextMenuEvent* event) {
  if (tree_) return;  // the tree has its own menus
  auto* menu = new QMenu(this);
  AddDockingEntries(menu, this, [this] { ToggleDocking(); });
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace wb
