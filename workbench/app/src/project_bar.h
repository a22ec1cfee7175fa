// The Project window: a docking window holding the project tree, built from
// the project document's tree model. Items carry their project entry; the
// tree's context menus, opening on double click and deleting come from the
// shell's label rules.
#pragma once
#include <QDockWidget>
#include <QStandardItemModel>
#include <QTreeView>

#include "wbproject/project_tree.h"

namespace wb {

class CProjectTreeCtrl : public QTreeView {
  Q_OBJECT
 public:
  explicit CProjectTreeCtrl(QWidget* parent);
  // The label of the selected item, empty when none is.
  QString GetSelectedText() const;
  QString GetSelectedEntry() const;
  void RefreshImages();
  // The menu the tree shows for the item at 'index' (an invalid index: the
  // docking entries only); the caller owns it.
  QMenu* CreateContextMenu(const QModelIndex& index, bool floating, bool busy);

 signals:
  void commandChosen(int command);
  void openEntry(const QString& entry);
  void dockToggle();
  void hideRequested();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class CProjectBar : public QDockWidget {
  Q_OBJECT
 public:
  explicit CProjectBar(QWidget* parent);

  // "Project " and the file's title as the root; the tree made when needed.
  void SetProjectRoot(const QString& path);
  void AddApplication(const QString& programPath);
  void AddFileItem(const QString& path);
  void AddGroup(const QString& text);
  void DeleteTree();
  // The whole tree from the model, with its expanded nodes.
  void ShowTree(const TreeNode& root);
  // The view's expanded state back into the model (same shape).
  void TakeExpanded(TreeNode& root) const;
  void ToggleDocking();

  CProjectTreeCtrl* tree() const { return tree_; }
  QStandardItemModel* model() const { return model_; }
  // The busy state greys the tree's build and edit commands.
  void SetBusy(bool busy) { busy_ = busy; }
  bool busy() const { return busy_; }

 signals:
  // The tree's commands, its double-clicked entries and its selection.
  void treeCommand(int command);
  void openEntry(const QString& entry);
  void selectionChanged();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QStandardItem* AddItem(QStandardItem* parent, const QString& text, const QString& entry);

  CProjectTreeCtrl* tree_ = nullptr;
  QStandardItemModel* model_;
  QStandardItem* root_ = nullptr;
  QStandardItem* current_ = nullptr;
  bool busy_ = false;
  Qt::DockWidgetArea dockedAt_ = Qt::LeftDockWidgetArea;
};

}  // namespace wb
