// The Tasks window: the run's task tree in a tree widget, following the
// widget-free tree item by item.
#pragma once
#include <QTreeWidget>
#include <functional>
#include <unordered_map>

#include "debugwin/task_tree.h"

class TasksWindow : public QTreeWidget, public TaskTreeListener {
 public:
  explicit TasksWindow(QWidget* parent = nullptr);
  // The tree this window shows; its root item is added here.
  void Attach(TaskTree& tree);

  void ItemInserted(CTaskTreeItem& item) override;
  void ItemRemoving(CTaskTreeItem& item) override;
  void ItemChanged(CTaskTreeItem& item) override;
  void ForgetTask(CDebugTask& task) override;

  QTreeWidgetItem* WidgetItem(const CTaskTreeItem* item) const;
  CTaskTreeItem* TreeItem(const QTreeWidgetItem* item) const;

  // What the coordinator does on a task leaving and on an item opened.
  std::function<void(CDebugTask&)> forgetTask;
  std::function<void(CTaskTreeItem&)> openItem;
  std::function<void(CDebugTask&)> taskSelected;

 private:
  void Forget(CTaskTreeItem& item);
  TaskTree* tree_ = nullptr;
  std::unordered_map<const CTaskTreeItem*, QTreeWidgetItem*> widgets_;
  std::unordered_map<const QTreeWidgetItem*, CTaskTreeItem*> items_;
};

// The picture of a tree item (TreePicture), drawn once per number.
QIcon TreePictureIcon(int picture);
