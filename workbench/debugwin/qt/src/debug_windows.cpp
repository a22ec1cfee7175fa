/*
 * Connects a debug run with its windows: task tree, source views, watch window and dialogs. Task
 * lists update run_, the tree and the bar, after which tasks with loaded symbols are armed through
 * keeping_; their breakpoints and watches are handed back to it when the task is forgotten or this
 * object goes. A stop is mapped to a source line, shown and marked, and a successful run command
 * clears that mark. An open source is recorded twice, in views_ and as its tree item's document,
 * and both records must change together.
 */
#include "debugwinqt/debug_windows.h"

#include "debugwin/task_pictures.h"
#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/inspect_dialog.h"
#include "debugwinqt/option_dialogs.h"
#include "debugwinqt/tasks_window.h"
#include "debugwinqt/watch_window.h"
#include "debugwinqt/window_frame.h"
#include "debugwire/dbg_types.h"
#include "editor/colors.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "platform/text.h"

// With a caller's keeping, the watch window and the kept settings outlive this object; without
// one, it owns a keeping that dies with it.
DebugWindows::DebugWindows(QWidget* parent, DebugCalls& calls, RunControl& control,
                           std::function<void(QWidget*)> place, DebugKeeping* keeping)
    : placeWindow(std::move(place)),
      parent_(parent),
      calls_(calls),
      control_(control),
      ownKeeping_(keeping ? nullptr : std::make_unique<DebugKeeping>(calls)),
      keeping_(keeping ? *keeping : *ownKeeping_),
      watches_(keeping_.Watches()),
      breakpoints_(calls, *this),
      tasks_(new TasksWindow),
      tree_(*tasks_) {
  // keeping_ may live longer than run_, so the destructor sets this pointer back to null.
  keeping_.SetRun(&run_);
  const QColor window = editor::ResolveColor(editor::SysColor(editor::kColorWindow));
  colours_.Load(wb::Rgb(window.red(), window.green(), window.blue()));
  tasks_->Attach(tree_);
  tasks_->forgetTask = [this](CDebugTask& task) { ForgetTask(task); };
  tasks_->openItem = [this](CTaskTreeItem& item) {
    if (item.kind == TreeItemKind::Source) OpenSource(item);
    // Opening a task that has no sources because its symbols failed to load shows the load error
    // instead.
    if (item.kind == TreeItemKind::Task && item.children.empty() && item.task->program &&
        !item.task->program->SymbolsLoaded())
      SymbolTableErrorDialog(QString::fromStdString(item.task->program->ErrorText()), parent_).exec();
  };
  tasks_->taskSelected = [this](CDebugTask& task) {
    bar_.SelectTask(task.number);
    if (taskChosen) taskChosen(task.number);
  };
  tasks_->taskCommand = [this](DebugCommand command) { Command(command, bar_.Current()); };
  tasks_->taskCommandEnabled = [this](DebugCommand command) { return TaskCommandEnabled(command); };
  Place(tasks_);
}

// Tasks are kept first, while their breakpoints and watches still exist. Views close before the
// task window, because each view's destructor reports back through SourceViewClosed and updates
// the tree items.
DebugWindows::~DebugWindows() {
  while (!armed_.empty()) KeepTask(armed_.begin()->first);
  // The watch window waits hidden for the next run.
  watches_.RemoveTask(-1);
  if (WatchWindow* watch = Watch()) {
    watch->Refill();
    HideFramed(watch);
  }
  keeping_.SetRun(nullptr);
  // Each view's destructor erases itself from views_, so take the map first.
  auto views = std::move(views_);
  // A moved-from map need not be empty, so it is cleared; the erase calls coming from the closing
  // views then find nothing to remove.
  views_.clear();
  for (auto& [doc, view] : views) Close(view.data());
  Close(tasks_.data());
}

// Hidden first, handing the document area on while it is shown: the window
// left active is one that stays (maximised when the area was), and the main
// window's title names it, not the closed one.
void DebugWindows::Close(QWidget* window) {
  if (!window) return;
  HideFramed(window);
  delete window;
}

void DebugWindows::Place(QWidget* window) {
  if (placeWindow) {
    placeWindow(window);
    return;
  }
  // Qt::Window keeps it a window of its own, although it has a parent that owns it.
  window->setParent(parent_, Qt::Window);
  window->show();
}

void DebugWindows::OnTaskList(const kdm::TaskList& list) {
  run_.ApplyTaskList(list, tree_, bar_);
  ArmNewTasks();
}

// Runs after each task list, while armed_ makes sure a task is armed only once. A task whose
// symbols are not loaded yet is passed over and tried again with the next list.
void DebugWindows::ArmNewTasks() {
  bool armed = false;
  for (CDebugTask* task : run_.Tasks()) {
    CPymProg* program = task->program;
    if (!program || !program->SymbolsLoaded() || armed_.count(task->number)) continue;
    armed_[task->number] = program;
    keeping_.Kept().Arm(task->number, program->Name(), program->File(), breakpoints_, watches_);
    armed = true;
  }
  if (armed) RefreshWatch();
}

// Hands the task's breakpoints and watches to the keeping. The entry in armed_ is then erased, so
// a second call does nothing and the destructor's loop comes to an end.
void DebugWindows::KeepTask(std::int32_t task) {
  auto it = armed_.find(task);
  if (it == armed_.end()) return;
  keeping_.Kept().Keep(task, it->second->Name(), it->second->File(), breakpoints_, watches_);
  armed_.erase(it);
}

void DebugWindows::OnTaskStopped(std::uint32_t, const kdm::StopRecord& stop) {
  CDebugTask* task = run_.Task(stop.task);
  CKxFile* kx = run_.TaskKxFile(stop.task);
  if (!task || !kx) return;
  int below = -1, above = -1;
  kx->FindMark(stop.offset, below, above);
  // Prefers the mark in below: 120 and 130 give 120, while -1 and 130 give 130. With neither, the
  // stop is dropped and the task's state is left alone.
  const int mark = below != -1 ? below : above;
  if (mark == -1) return;
  task->SetState(dbg::kTaskPaused);
  task->stopOffset = mark;
  task->canStepOut = stop.inBody == 0;
  tree_.UpdateTaskPicture(*task);
  int file = 0, line = 0;
  // ShowSource opens the view if needed, so SourceView can find it afterwards and mark the
  // statement.
  if (kx->OffsetToSource(mark, file, line) && ShowSource(task->number, file, line))
    if (DebugSourceView* view = SourceView(task->number, file)) view->Model().SetCurrentStatement(line);
  RefreshWatch();
  bar_.SelectTask(task->number);
}

void DebugWindows::OnDebugEvent(const kdm::DebugEvent& event) {
  // A task missing from the tree is not selected in the bar, and the dialog is told so.
  const bool listed = tree_.TaskItem(event.task) != nullptr;
  if (listed) bar_.SelectTask(event.task);
  ShowDebugEventDialog(event, run_, listed, *options_,
                       [this](std::int32_t task, int file, int line) { return ShowSource(task, file, line); }, parent_);
}

void DebugWindows::SelectTask(std::int32_t task) {
  bar_.SelectTask(task);
  if (QTreeWidgetItem* item = tasks_ ? tasks_->WidgetItem(tree_.TaskItem(task)) : nullptr) {
    tasks_->setCurrentItem(item);
    tasks_->scrollToItem(item);
  }
}

// Goes from tree item to document to view, and gives null when the source is not open.
DebugSourceView* DebugWindows::SourceView(std::int32_t task, int file) {
  CTaskTreeItem* item = tree_.SourceItem(task, file);
  if (!item || !item->document) return nullptr;
  auto it = views_.find(item->document);
  return it == views_.end() ? nullptr : it->second.data();
}

bool DebugWindows::ShowSource(std::int32_t task, int file, int line) {
  CTaskTreeItem* item = tree_.SourceItem(task, file);
  if (!item) return false;
  DebugSourceView* view = item->document ? SourceView(task, file) : OpenSource(*item);
  if (!view) return false;
  view->ShowLine(line);
  // The caret goes to the line, so the cursor mark and the status text follow.
  view->MoveCaret(0, line - 1, true);
  view->show();
  view->raise();
  return true;
}

// Returns the existing view if the item has a document, otherwise loads the file and builds one.
// Null means the item has no task or program, or the file could not be read.
DebugSourceView* DebugWindows::OpenSource(CTaskTreeItem& item) {
  if (item.document) {
    DebugSourceView* view = views_[item.document];
    if (view) view->raise();
    return view;
  }
  CDebugTask* task = item.parent ? item.parent->task : nullptr;
  if (!task || !item.program) return nullptr;
  bar_.SelectTask(task->number);
  const std::string name = plat::U16ToUtf8(item.program->SourceFileText(item.file));
  const std::string dir = plat::U16ToUtf8(item.program->CompileDirText());
  const std::string path = SourcePath(item.program->File(), item.text);
  auto model = std::make_unique<CVedDoc>(*item.program, item.file);
  const std::string found = plat::ResolvePath(path);
  if (found.empty() || !model->Open(found)) {
    const std::string text = plat::Format(
        "Cannot open source file \"%s\"\nCurrent directory: \"%s\"\n\nMost likely reasons: Source file has been "
        "deleted, moved or is locked by another application. See Help topic Source Files for more information.",
        name.c_str(), dir.c_str());
    MessageBox(0, text.c_str(), "File Open Error", MB_OK | MB_ICONERROR);
    // The item's document stays null, so opening it again makes a fresh attempt.
    item.picture = kPicSourceFailed;
    tasks_->ItemChanged(item);
    return nullptr;
  }
  // Binding comes before the view is built, because the view ignores caret moves for a model that
  // is not bound.
  model->Bind(*task, item.text);
  model->SetCursorMark(1);
  // The raw pointer is taken before the model moves into the view; it is the key in views_ and the
  // item's document from here on.
  CVedDoc* doc = model.get();
  auto* view = new DebugSourceView(std::move(model), *this);
  item.document = doc;
  item.picture = kPicSourceOpen;
  tasks_->ItemChanged(item);
  views_[doc] = view;
  // Breakpoints set before this source was opened are brought in before the window is first
  // placed.
  doc->ApplyBreakpoints(breakpoints_, run_);
  view->resize(640, 420);
  Place(view);
  return view;
}

CTaskTreeItem* DebugWindows::SelectedSource() {
  CTaskTreeItem* item = tasks_ ? tasks_->TreeItem(tasks_->currentItem()) : nullptr;
  return item && item->kind == TreeItemKind::Source ? item : nullptr;
}

DebugSourceView* DebugWindows::OpenSelectedSource() {
  CTaskTreeItem* item = SelectedSource();
  return item ? OpenSource(*item) : nullptr;
}

// Called from the view's destructor, so the view itself is no longer used here. Clearing the
// document lets the source be opened again.
void DebugWindows::SourceViewClosed(CVedDoc& doc) {
  views_.erase(&doc);
  for (CTaskTreeItem* item : tree_.OpenSources())
    if (item->document == &doc) {
      item->document = nullptr;
      item->picture = kPicSourceClosed;
      if (tasks_) tasks_->ItemChanged(*item);
    }
}

void DebugWindows::CloseTaskDocs(std::int32_t task) {
  for (CTaskTreeItem* item : tree_.OpenSources(task)) {
    // Closing a view erases its entry from views_, so each item is looked up afresh instead of
    // walking the map.
    auto it = views_.find(item->document);
    if (it != views_.end()) Close(it->second.data());
  }
}

// KeepTask must come first, since it reads the breakpoints and watches that the later steps
// remove.
void DebugWindows::ForgetTask(CDebugTask& task) {
  KeepTask(task.number);
  CloseTaskDocs(task.number);
  watches_.RemoveTask(task.number);
  RefreshWatch();
  breakpoints_.RemoveTask(task.number);
}

void DebugWindows::ShowBreakpointMark(const CBreakpoint& bp, bool on) {
  int file = 0, line = 0;
  if (!bp.GetSourcePos(run_, file, line) || line < 1) return;
  DebugSourceView* view = SourceView(bp.Task(), file);
  if (!view) return;
  CLineInfo& info = view->Model().GetLineInfo(static_cast<std::size_t>(line - 1));
  info.hasBreakpoint = on;
  // This keeps the address of the caller's breakpoint, so that object must stay in place until the
  // mark is taken off.
  info.breakpoint = on ? &bp : nullptr;
  view->InvalidateRows(line - 1, line - 1);
}

void DebugWindows::ShowWatch() {
  WatchWindow& watch = keeping_.Window([this](QWidget* window) { Place(window); });
  watch.Refill();
  ShowFramed(&watch);
}

void DebugWindows::RefreshWatch() {
  if (WatchWindow* watch = Watch()) watch->Refill();
}

void DebugWindows::SetTaskGoing(CDebugTask& task, std::int32_t state) {
  task.SetState(state);
  tree_.UpdateTaskPicture(task);
  // A running task has no current statement, so the mark goes from all its open views.
  for (CTaskTreeItem* item : tree_.OpenSources(task.number))
    if (DebugSourceView* view = views_[item->document]) view->Model().ClearCurrentStatement();
}

void DebugWindows::Command(DebugCommand command, std::int32_t task) {
  if (LosesServer(command, RunCommand(command, task)) && serverLost) serverLost();
}

// Inspect and NextStatement are handled here and never reach control_. For the rest, the task's
// state changes only when the command returned 0 and StateAfterCommand gives a state other than 0.
std::int32_t DebugWindows::RunCommand(DebugCommand command, std::int32_t task) {
  if (command == DebugCommand::Inspect) {
    ShowInspect(task);
    return 0;
  }
  if (command == DebugCommand::NextStatement) return ShowNextStatement(task) ? dbg::kDbgOk : dbg::kDbgBadArgs;
  const std::int32_t rc = control_.Command(command, task);
  const std::int32_t state = StateAfterCommand(command);
  CDebugTask* record = run_.Task(task);
  if (rc == 0 && state != 0 && record) SetTaskGoing(*record, state);
  return rc;
}

// Works only for a paused task, since stopOffset is where it last stopped.
bool DebugWindows::ShowNextStatement(std::int32_t task) {
  CDebugTask* record = run_.Task(task);
  CKxFile* kx = run_.TaskKxFile(task);
  int file = 0, line = 0;
  if (!record || !kx || !record->Paused() || !kx->OffsetToSource(record->stopOffset, file, line)) return false;
  if (!ShowSource(task, file, line)) return false;
  if (DebugSourceView* view = SourceView(task, file)) view->setFocus();
  return true;
}

void DebugWindows::ShowStatus(const QString& text) {
  if (statusText) statusText(text);
}

bool DebugWindows::TaskCommandEnabled(DebugCommand command) {
  const CDebugTask* task = run_.Task(bar_.Current());
  if (!task) return false;
  return command != DebugCommand::NextStatement || task->Paused();
}

// The function comes from the first open source of the task whose cursor mark yields one; "?" is
// passed on when none does.
void DebugWindows::ShowInspect(std::int32_t task) {
  CKxFile* kx = run_.TaskKxFile(task);
  std::u16string function = u"?";
  for (CTaskTreeItem* item : tree_.OpenSources(task)) {
    DebugSourceView* view = views_[item->document];
    kx::FuncSymbol symbol;
    if (view && kx && view->Model().CursorMarkValid() && kx->GetFuncInfo(view->FunctionAtCursor(), symbol)) {
      function = symbol.name;
      break;
    }
  }
  InspectModel model(task, run_, watches_, breakpoints_, calls_);
  if (!model.Open(function)) {
    MessageBox(0, "Cannot get source info", "Inspect Variable", MB_OK);
    return;
  }
  // The watch window is out of the way while the dialog runs. It comes back if it was visible
  // before, or if the dialog changed the watches.
  const bool watchShown = Watch() && Watch()->isVisible();
  if (watchShown) HideFramed(Watch());
  InspectDialog dialog(model, inspectHelp, parent_);
  dialog.exec();
  RefreshWatch();
  if (model.WatchChanged() || watchShown) ShowWatch();
}

// Uses the bar's current task, and gives nothing when that task has no symbols or the line has no
// mark to stop at.
std::optional<CBreakpoint> DebugWindows::FileBreakpoint(const std::string& path, int line) {
  const std::int32_t task = bar_.Current();
  CKxFile* kx = run_.TaskKxFile(task);
  std::int32_t offset = 0;
  if (!kx || !LineMarkOffset(*kx, path, line, offset)) return std::nullopt;
  return CBreakpoint::Line(task, offset);
}

bool DebugWindows::HoldsFile(const std::string& path) {
  CKxFile* kx = run_.TaskKxFile(bar_.Current());
  return kx && ProgramFileOf(*kx, path) >= 0;
}

bool DebugWindows::ToggleFileBreakpoint(const std::string& path, int line) {
  const std::optional<CBreakpoint> bp = FileBreakpoint(path, line);
  if (!bp) return false;
  // Remove tells whether the breakpoint was there, so it is added only when there was none to take
  // away.
  if (!breakpoints_.Remove(*bp)) breakpoints_.Add(*bp);
  return true;
}

bool DebugWindows::HasFileBreakpoint(const std::string& path, int line) {
  const std::optional<CBreakpoint> bp = FileBreakpoint(path, line);
  return bp && breakpoints_.Has(*bp);
}
