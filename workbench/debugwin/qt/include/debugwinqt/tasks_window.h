// The Tasks window: the run's task tree in a tree widget, following the
// widget-free tree item by item.
#pragma once
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <unordered_map>

#include "debugwin/task_tree.h"
#include "debugwinqt/debug_commands.h"

class QMenu;

class TasksWindow : public QTreeWidget, public TaskTreeListener {
 public:
  explicit TasksWindow(QWidget* parent = nullptr);
  // The tree this window shows; its root item is added here.
  void Attach(TaskTree& tree);

  void ItemInserted(CTaskTreeItem& item) override;
  void ItemRemoving(CTaskTreeItem& item) override;
  void ItemChanged(CTaskTreeItem& item) override;
  void ForgetTask(CDebugTask& task) override;

  // The context menu for a click at 'point' (its item selected first).
  std::unique_ptr<QMenu> BuildContextMenu(QPoint point);
  void ExpandAll();
  // Programs and tasks shown, the tasks' sources folded away.
  void ExpandToTasks();
  void CollapseAll();

  QTreeWidgetItem* WidgetItem(const CTaskTreeItem* item) const;
  CTaskTreeItem* TreeItem(const QTreeWidgetItem* item) const;

  // What the coordinator does on a task leaving and on an item opened.
  std::function<void(CDebugTask&)> forgetTask;
  std::function<void(CTaskTreeItem&)> openItem;
  std::function<void(CDebugTask&)> taskSelected;
  // The main frame's task commands on the current task, and whether each is
  // enabled.
  std::function<void(DebugCommand)> taskCommand;
  std::function<bool(DebugCommand)> taskCommandEnabled;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Its frame's Close hides it, as the menu does; the run keeps it.
  void closeEvent(QCloseEvent* event) override;

 private:
  void Forget(CTaskTreeItem& item);
  void SetExpandedFrom(QTreeWidgetItem* widget, const std::function<bool(const CTaskTreeItem&)>& open);
  TaskTree* tree_ = nullptr;
  std::unordered_map<const CTaskTreeItem*, QTreeWidgetItem*> widgets_;
  std::unordered_map<const QTreeWidgetItem*, CTaskTreeItem*> items_;
};

// The picture of a tree item (TreePicture), drawn once per number.
QIcon TreePictureIcon(int picture);
