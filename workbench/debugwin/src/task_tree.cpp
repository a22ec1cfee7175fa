/*
 * Maintains a tree with programs under the root, tasks under their program and source files under
 * their task, and reports changes to a listener. UpdateTaskItem is the entry point for a task's
 * new state: it inserts, repaints, moves or deletes the item as needed. A program must be in the
 * tree before its tasks. Items own their children and only point to programs and tasks, which must
 * outlive them.
 */
#include "debugwin/task_tree.h"

#include <algorithm>

#include "debugwin/task_pictures.h"
#include "debugwire/dbg_types.h"
#include "platform/text.h"

namespace {

bool SameName(const std::u16string& a, const std::u16string& b) { return plat::U16ICompare(a, b) == 0; }

bool Gone(std::int32_t state) { return state == dbg::kTaskNone || state == dbg::kTaskStopped; }

int ProgramPicture(const CTaskTreeItem& item) {
  // Missing symbols decide the picture first, whether or not the item is expanded.
  if (!item.program || !item.program->SymbolsLoaded()) return kPicProgramNoSymbols;
  return item.expanded ? kPicProgramOpen : kPicProgramClosed;
}

}  // namespace

std::u16string ProgramItemName(const CPymProg* program) {
  return program && !program->Name().empty() ? program->Name() : u"?";
}

TaskTree::TaskTree(TaskTreeListener& listener) : listener_(listener), root_(std::make_unique<CTaskTreeItem>()) {
  root_->text = u"Programs";
  root_->picture = kPicRootClosed;
}

CTaskTreeItem& TaskTree::Add(CTaskTreeItem& parent, std::unique_ptr<CTaskTreeItem> item) {
  item->parent = &parent;
  // Children stay sorted by text, and an item with equal text goes after those already there.
  auto at = std::upper_bound(parent.children.begin(), parent.children.end(), item->text,
                             [](const std::u16string& text, const auto& c) { return text < c->text; });
  CTaskTreeItem& added = **parent.children.insert(at, std::move(item));
  // The listener is told once the item is in place with its parent set, but before it has
  // children.
  listener_.ItemInserted(added);
  return added;
}

CTaskTreeItem* TaskTree::ProgramItem(const std::u16string& name) {
  for (auto& c : root_->children)
    if (SameName(c->text, name)) return c.get();
  return nullptr;
}

CTaskTreeItem* TaskTree::InsertProgram(CPymProg& program) {
  std::u16string name = ProgramItemName(&program);
  // A name over the limit gets no item, and InsertTask then finds no place for its tasks.
  if (name.size() > kProgramNameLimit) return nullptr;
  // Names match without regard to case, so repeated calls for one program return the same item.
  if (CTaskTreeItem* found = ProgramItem(name)) return found;
  auto item = std::make_unique<CTaskTreeItem>();
  item->kind = TreeItemKind::Program;
  item->program = &program;
  item->text = name;
  item->picture = ProgramPicture(*item);
  return &Add(*root_, std::move(item));
}

CTaskTreeItem* TaskTree::TaskItem(std::int32_t task) {
  for (auto& p : root_->children)
    for (auto& t : p->children)
      if (t->task && t->task->number == task) return t.get();
  return nullptr;
}

CTaskTreeItem* TaskTree::SourceItem(std::int32_t task, int file) {
  CTaskTreeItem* t = TaskItem(task);
  if (!t) return nullptr;
  for (auto& s : t->children)
    if (s->file == file) return s.get();
  return nullptr;
}

std::vector<CTaskTreeItem*> TaskTree::OpenSources(std::int32_t task) {
  std::vector<CTaskTreeItem*> open;
  for (auto& p : root_->children)
    for (auto& t : p->children) {
      // A task of -1 asks for the open sources of all tasks.
      if (task != -1 && t->task->number != task) continue;
      for (auto& s : t->children)
        if (s->document) open.push_back(s.get());
    }
  return open;
}

// Not for the root, which has no parent to be erased from. The item and everything below it are
// destroyed, so the caller's reference is dead afterwards.
void TaskTree::DeleteSubtree(CTaskTreeItem& item) {
  // The listener hears about tasks and the removal while the items still exist; after the erase
  // there would be nothing left to look at. The loop covers the tasks below a program item.
  if (item.kind == TreeItemKind::Task) listener_.ForgetTask(*item.task);
  for (auto& c : item.children)
    if (c->kind == TreeItemKind::Task) listener_.ForgetTask(*c->task);
  listener_.ItemRemoving(item);
  auto& siblings = item.parent->children;
  siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == &item; }));
}

void TaskTree::UpdateTaskPicture(CDebugTask& task) {
  if (CTaskTreeItem* item = TaskItem(task.number)) {
    item->picture = TaskPicture(task.state);
    listener_.ItemChanged(*item);
  }
}

CTaskTreeItem* TaskTree::UpdateTaskItem(CDebugTask& task) {
  CTaskTreeItem* item = TaskItem(task.number);
  if (Gone(task.state)) {
    if (item) DeleteSubtree(*item);
    return nullptr;
  }
  if (item) {
    // A task without a program stays where it is. One that now runs a different program is deleted
    // and inserted again under the new one, with that program's sources.
    if (!task.program || SameName(item->parent->text, ProgramItemName(task.program))) {
      UpdateTaskPicture(task);
      return item;
    }
    DeleteSubtree(*item);
  }
  return InsertTask(task);
}

CTaskTreeItem* TaskTree::InsertTask(CDebugTask& task) {
  // A task without a program is looked up under "?", the same text that an unnamed program gets.
  CTaskTreeItem* program = ProgramItem(ProgramItemName(task.program));
  if (!program) return nullptr;
  auto item = std::make_unique<CTaskTreeItem>();
  item->kind = TreeItemKind::Task;
  item->task = &task;
  item->text = plat::FormatW(u"Task %3d", task.number);
  item->picture = kPicTaskExecuting;
  CTaskTreeItem& added = Add(*program, std::move(item));
  CPymProg* prog = task.program;
  if (prog && prog->SymbolsLoaded()) {
    // The file number stored in the item is the index in the symbol table, because sorting by text
    // changes the order of the children.
    for (int f = 0; f < prog->File().GetNrFiles(); ++f) {
      auto source = std::make_unique<CTaskTreeItem>();
      source->kind = TreeItemKind::Source;
      source->program = prog;
      source->file = f;
      source->text = prog->SourceFileText(f);
      source->picture = kPicSourceClosed;
      Add(added, std::move(source));
    }
  }
  // The item was added with a provisional picture; this sets the one for the real state and tells
  // the listener.
  UpdateTaskPicture(task);
  return &added;
}

void TaskTree::SetExpanded(CTaskTreeItem& item, bool expanded) {
  // Everything below is collapsed, also when the item itself is being expanded, so it opens by
  // just one level.
  for (auto& c : item.children) SetExpanded(*c, false);
  item.expanded = expanded;
  switch (item.kind) {
    case TreeItemKind::Root: item.picture = expanded ? kPicRootOpen : kPicRootClosed; break;
    case TreeItemKind::Program: item.picture = ProgramPicture(item); break;
    case TreeItemKind::Task: item.picture = TaskPicture(item.task->state); break;
    // Source items keep their picture here and cause no notification.
    case TreeItemKind::Source: return;
  }
  listener_.ItemChanged(item);
}
