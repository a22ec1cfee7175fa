#include "debugwinqt/debug_windows.h"

#include "debugwin/task_pictures.h"
#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/inspect_dialog.h"
#include "debugwinqt/option_dialogs.h"
#include "debugwinqt/tasks_window.h"
#include "debugwinqt/watch_window.h"
#include "debugwire/dbg_types.h"
#include "editor/colors.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

bool IsRootedName(const std::string& name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

// Where a program's source file is: its name as compiled, in the folder it
// was compiled in unless rooted.
std::string SourcePath(CKxFile& kx, const std::u16string& fileName) {
  const std::string name = plat::U16ToUtf8(fileName);
  return IsRootedName(name) ? name : plat::JoinPath(plat::U16ToUtf8(kx.GetCurrDir()), name);
}

}  // namespace

DebugWindows::DebugWindows(QWidget* parent, DebugCalls& calls, RunControl& control,
                           std::function<void(QWidget*)> place)
    : placeWindow(std::move(place)),
      parent_(parent),
      calls_(calls),
      control_(control),
      breakpoints_(calls, *this),
      tasks_(new TasksWindow),
      tree_(*tasks_) {
  const QColor window = editor::ResolveColor(editor::SysColor(editor::kColorWindow));
  colours_.Load(wb::Rgb(window.red(), window.green(), window.blue()));
  tasks_->Attach(tree_);
  tasks_->forgetTask = [this](CDebugTask& task) { ForgetTask(task); };
  tasks_->openItem = [this](CTaskTreeItem& item) {
    if (item.kind == TreeItemKind::Source) OpenSource(item);
    if (item.kind == TreeItemKind::Task && item.children.empty() && item.task->program &&
        !item.task->program->SymbolsLoaded())
      SymbolTableErrorDialog(QString::fromStdString(item.task->program->ErrorText()), parent_).exec();
  };
  tasks_->taskSelected = [this](CDebugTask& task) { bar_.SelectTask(task.number); };
  tasks_->taskCommand = [this](DebugCommand command) { Command(command, bar_.Current()); };
  tasks_->taskCommandEnabled = [this](DebugCommand command) { return TaskCommandEnabled(command); };
  Place(tasks_);
}

DebugWindows::~DebugWindows() {
  // Each view's destructor erases itself from views_, so take the map first.
  auto views = std::move(views_);
  views_.clear();
  for (auto& [doc, view] : views) delete view.data();
  delete watch_.data();
  delete tasks_.data();
}

void DebugWindows::Place(QWidget* window) {
  if (placeWindow) {
    placeWindow(window);
    return;
  }
  window->setParent(parent_, Qt::Window);
  window->show();
}

void DebugWindows::OnTaskList(const kdm::TaskList& list) { run_.ApplyTaskList(list, tree_, bar_); }

void DebugWindows::OnTaskStopped(std::uint32_t, const kdm::StopRecord& stop) {
  CDebugTask* task = run_.Task(stop.task);
  CKxFile* kx = run_.TaskKxFile(stop.task);
  if (!task || !kx) return;
  int below = -1, above = -1;
  kx->FindMark(stop.offset, below, above);
  const int mark = below != -1 ? below : above;
  if (mark == -1) return;
  task->SetState(dbg::kTaskPaused);
  task->stopOffset = mark;
  task->canStepOut = stop.inBody == 0;
  tree_.UpdateTaskPicture(*task);
  int file = 0, line = 0;
  if (kx->OffsetToSource(mark, file, line) && ShowSource(task->number, file, line))
    if (DebugSourceView* view = SourceView(task->number, file)) view->Model().SetCurrentStatement(line);
  RefreshWatch();
  bar_.SelectTask(task->number);
}

void DebugWindows::OnDebugEvent(const kdm::DebugEvent& event) {
  const bool listed = tree_.TaskItem(event.task) != nullptr;
  if (listed) bar_.SelectTask(event.task);
  ShowDebugEventDialog(event, run_, listed, *options_,
                       [this](std::int32_t task, int file, int line) { return ShowSource(task, file, line); }, parent_);
}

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
  view->Model().SetCursorMark(line);
  view->show();
  view->raise();
  return true;
}

DebugSourceView* DebugWindows::OpenSource(CTaskTreeItem& item) {
  if (item.document) {
    DebugSourceView* view = views_[item.document];
    if (view) view->raise();
    return view;
  }
  CDebugTask* task = item.parent ? item.parent->task : nullptr;
  if (!task || !item.program) return nullptr;
  bar_.SelectTask(task->number);
  const std::string name = plat::U16ToUtf8(item.text);
  const std::string dir = plat::U16ToUtf8(item.program->File().GetCurrDir());
  const std::string path = SourcePath(item.program->File(), item.text);
  auto model = std::make_unique<CVedDoc>(*item.program, item.file);
  const std::string found = plat::ResolvePath(path);
  if (found.empty() || !model->Open(found)) {
    const std::string text = plat::Format(
        "Cannot open source file \"%s\"\nCurrent directory: \"%s\"\n\nMost likely reasons: Source file has been "
        "deleted, moved or is locked by another application. See Help topic Source Files for more information.",
        name.c_str(), dir.c_str());
    MessageBox(0, text.c_str(), "File Open Error", MB_OK | MB_ICONERROR);
    item.picture = kPicSourceFailed;
    tasks_->ItemChanged(item);
    return nullptr;
  }
  model->Bind(*task, item.text);
  model->SetCursorMark(1);
  CVedDoc* doc = model.get();
  auto* view = new DebugSourceView(std::move(model), *this);
  item.document = doc;
  item.picture = kPicSourceOpen;
  tasks_->ItemChanged(item);
  views_[doc] = view;
  doc->ApplyBreakpoints(breakpoints_, run_);
  view->resize(640, 420);
  Place(view);
  return view;
}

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
    auto it = views_.find(item->document);
    if (it != views_.end()) delete it->second.data();
  }
}

void DebugWindows::ForgetTask(CDebugTask& task) {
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
  info.breakpoint = on ? &bp : nullptr;
  view->InvalidateRows(line - 1, line - 1);
}

void DebugWindows::ShowWatch() {
  if (!watch_) {
    watch_ = new WatchWindow(watches_, run_, calls_);
    Place(watch_);
  }
  watch_->show();
}

void DebugWindows::RefreshWatch() {
  if (watch_) watch_->Refill();
}

void DebugWindows::SetTaskGoing(CDebugTask& task, std::int32_t state) {
  task.SetState(state);
  tree_.UpdateTaskPicture(task);
  for (CTaskTreeItem* item : tree_.OpenSources(task.number))
    if (DebugSourceView* view = views_[item->document]) view->Model().ClearCurrentStatement();
}

void DebugWindows::Command(DebugCommand command, std::int32_t task) {
  if (RunCommand(command, task) == dbg::kDbgCallFailed) {
    MessageBox(0,
               "The workbench Debugger has lost communication with the QEL Runtime. workbench Debugger cannot "
               "continue.",
               "workbench Debugger", MB_OK | MB_ICONERROR);
    if (endRun) endRun();
  }
}

std::int32_t DebugWindows::RunCommand(DebugCommand command, std::int32_t task) {
  if (command == DebugCommand::Inspect) {
    ShowInspect(task);
    return 0;
  }
  const std::int32_t rc = control_.Command(command, task);
  const std::int32_t state = StateAfterCommand(command);
  CDebugTask* record = run_.Task(task);
  if (rc == 0 && state != 0 && record) SetTaskGoing(*record, state);
  return rc;
}

void DebugWindows::ShowStatus(const QString& text) {
  if (statusText) statusText(text);
}

bool DebugWindows::TaskCommandEnabled(DebugCommand command) {
  const CDebugTask* task = run_.Task(bar_.Current());
  if (!task) return false;
  return command != DebugCommand::NextStatement || task->Paused();
}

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
  const bool watchShown = watch_ && watch_->isVisible();
  if (watchShown) watch_->hide();
  InspectDialog dialog(model, inspectHelp, parent_);
  dialog.exec();
  RefreshWatch();
  if (model.WatchChanged() || watchShown) ShowWatch();
}

std::optional<CBreakpoint> DebugWindows::FileBreakpoint(const std::string& path, int line) {
  const std::int32_t task = bar_.Current();
  CKxFile* kx = run_.TaskKxFile(task);
  if (!kx) return std::nullopt;
  const std::string wanted = plat::ResolvePath(path);
  for (int file = 0; file < kx->GetNrFiles(); ++file) {
    kx::FileSymbol symbol;
    if (!kx->GetFileInfo(file, symbol) || plat::ResolvePath(SourcePath(*kx, symbol.name)) != wanted) continue;
    int below = -1, above = -1, offset = 0;
    if (kx->NearestMarks(file, line, below, above) && below == line && kx->SourceToOffset(file, line, offset))
      return CBreakpoint::Line(task, offset);
  }
  return std::nullopt;
}

bool DebugWindows::ToggleFileBreakpoint(const std::string& path, int line) {
  const std::optional<CBreakpoint> bp = FileBreakpoint(path, line);
  if (!bp) return false;
  if (!breakpoints_.Remove(*bp)) breakpoints_.Add(*bp);
  return true;
}

bool DebugWindows::HasFileBreakpoint(const std::string& path, int line) {
  const std::optional<CBreakpoint> bp = FileBreakpoint(path, line);
  return bp && breakpoints_.Has(*bp);
}
