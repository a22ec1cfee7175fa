// The Tasks window's tree without its widget: programs under the root, each
// task under its program, the task's source files under it. Task lists are
// applied item by item, so items of tasks that did not change stay as they
// are; the window follows through TaskTreeListener.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debugwin/debug_program.h"

class CVedDoc;

enum class TreeItemKind { Root = 1, Task = 2, Program = 3, Source = 4 };

struct CTaskTreeItem {
  TreeItemKind kind = TreeItemKind::Root;
  CPymProg* program = nullptr;  // program and source items
  CDebugTask* task = nullptr;   // task items
  int file = -1;                // source items: the file's number
  CVedDoc* document = nullptr;  // source items: the open window's document
  std::u16string text;
  int picture = 0;
  bool expanded = false;
  CTaskTreeItem* parent = nullptr;
  std::vector<std::unique_ptr<CTaskTreeItem>> children;  // sorted by text
};

class TaskTreeListener {
 public:
  virtual ~TaskTreeListener() = default;
  virtual void ItemInserted(CTaskTreeItem&) {}
  virtual void ItemRemoving(CTaskTreeItem&) {}
  virtual void ItemChanged(CTaskTreeItem&) {}
  // A task's item leaves the tree: its windows close, its watches and
  // breakpoints go.
  virtual void ForgetTask(CDebugTask&) {}
};

class TaskTree {
 public:
  explicit TaskTree(TaskTreeListener& listener);
  CTaskTreeItem& Root() { return *root_; }

  // The program's item, added when no item has its name (any letter case);
  // none for a name too long to show.
  CTaskTreeItem* InsertProgram(CPymProg& program);
  // Places, moves or removes the task's item after a change of its record.
  CTaskTreeItem* UpdateTaskItem(CDebugTask& task);
  void UpdateTaskPicture(CDebugTask& task);

  CTaskTreeItem* ProgramItem(const std::u16string& name);
  CTaskTreeItem* TaskItem(std::int32_t task);
  CTaskTreeItem* SourceItem(std::int32_t task, int file);
  // Every source item with an open document.
  std::vector<CTaskTreeItem*> OpenSources(std::int32_t task = -1);

  // Expansion as the window's commands ask for it.
  void SetExpanded(CTaskTreeItem& item, bool expanded);

 private:
  CTaskTreeItem& Add(CTaskTreeItem& parent, std::unique_ptr<CTaskTreeItem> item);
  void DeleteSubtree(CTaskTreeItem& item);
  CTaskTreeItem* InsertTask(CDebugTask& task);

  TaskTreeListener& listener_;
  std::unique_ptr<CTaskTreeItem> root_;
};

// The program name a task's item is filed under ("?" without a program).
std::u16string ProgramItemName(const CPymProg* program);
