/*
 * Holds the debugger's picture of the runtime's tasks and reports changes through hooks. A
 * snapshot goes from OnTaskListBlock to Apply, which rebuilds tasks_ but only adds to programs_;
 * SetTaskState and OnTaskStopped change single tasks in between. All three paths end in
 * SelectDebugTask. Tasks point into programs_ without owning anything, so a program must stay as
 * long as a task names it.
 */
#include "wbtasks/debug_task_list.h"

#include "kx/kxfile.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace wb {
namespace {

constexpr const char kUnnamed[] = "?";

// An empty name and "?" share one key, so all unnamed programs are one entry.
std::string Key(const std::string& name) { return plat::Lower(name.empty() ? std::string(kUnnamed) : name); }

// A killed task still counts as listed; only none and stopped are left out.
bool Listed(int state) { return state != kTaskNone && state != kTaskStopped; }

}  // namespace

bool CDebugTaskList::OnTaskListBlock(std::span<const std::uint8_t> block) {
  std::string why;
  std::optional<kdm::TaskList> list = kdm::ParseTaskList(block, why);
  if (!list) {
    OutputDebugString(("workbench: task list dropped: " + why + "\n").c_str());
    return false;
  }
  Apply(*list);
  return true;
}

CPymProg& CDebugTaskList::ProgramNamed(const std::string& name) {
  std::unique_ptr<CPymProg>& slot = programs_[Key(name)];
  if (!slot) {
    slot = std::make_unique<CPymProg>(name.empty() ? std::string(kUnnamed) : name);
    // A program whose symbols cannot be read stays listed; the debugger says why.
    slot->LoadSymbols();
    // The hook comes after the symbols are read, and only for a new program, so a repeated
    // snapshot does not announce it again.
    if (onProgram) onProgram(*slot);
  }
  return *slot;
}

void CDebugTaskList::Apply(const kdm::TaskList& list) {
  // Keeps the order of list.programs because task entries refer to their program by index. A path
  // that occurs twice gives the same pointer twice.
  std::vector<CPymProg*> named;
  for (const std::u16string& path : list.programs) named.push_back(&ProgramNamed(plat::U16ToUtf8(path)));
  std::map<int, CDebugTask> before = std::move(tasks_);
  tasks_.clear();
  for (std::size_t i = 0; i < list.tasks.size(); ++i) {
    const kdm::TaskEntry& entry = list.tasks[i];
    CDebugTask& task = tasks_[static_cast<int>(i)];
    task.number = static_cast<int>(i);
    task.state = entry.state;
    bool hasProgram = entry.state != kTaskNone && entry.state != kTaskStopped;
    task.program = !hasProgram ? nullptr : entry.program < 0 ? &ProgramNamed(kUnnamed) : named[std::size_t(entry.program)];
    // The wire offset of a paused task carries a bias, which is taken off here; every other state
    // gets -1.
    task.stopOffset = entry.state == kTaskPaused ? entry.offset - kdm::kPausedOffsetBias : -1;
    // The list does not say where the task is called from: its stop did.
    auto was = before.find(task.number);
    // The earlier answer is kept only while the task is still paused at the same offset. Otherwise
    // it is false until OnTaskStopped reports a new stop.
    task.hasCaller = was != before.end() && was->second.hasCaller && task.state == kTaskPaused &&
                     was->second.stopOffset == task.stopOffset;
    // Runs while tasks_ is still being filled, so a hook does not yet find tasks with higher
    // numbers.
    if (onTask) onTask(task);
  }
  // Selecting the same task again makes onSelect fire, so the windows refresh against the new
  // snapshot. With -1 nothing fires. The number is not checked against the new list; lookups for a
  // missing task give their empty results.
  int again = current_;
  current_ = -1;
  SelectDebugTask(again);
}

void CDebugTaskList::Clear() {
  // The tasks go first, as they point into programs_. No hook is called.
  tasks_.clear();
  programs_.clear();
  current_ = -1;
}

CDebugTask* CDebugTaskList::GetDebugTask(int task) {
  auto found = tasks_.find(task);
  return found == tasks_.end() ? nullptr : &found->second;
}

const CDebugTask* CDebugTaskList::GetDebugTask(int task) const {
  auto found = tasks_.find(task);
  return found == tasks_.end() ? nullptr : &found->second;
}

bool CDebugTaskList::IsTaskAtBreak(int task) const { return GetDebugTaskState(task) == kTaskPaused; }

bool CDebugTaskList::CanStepOut(int task) const {
  const CDebugTask* t = GetDebugTask(task);
  return t && t->state == kTaskPaused && t->hasCaller;
}

int CDebugTaskList::GetDebugTaskState(int task) const {
  const CDebugTask* t = GetDebugTask(task);
  return t ? t->state : kTaskNone;
}

std::string CDebugTaskList::GetDebugTaskName(int task) const {
  const CDebugTask* t = GetDebugTask(task);
  return t && t->program ? t->program->name() : std::string(kUnnamed);
}

CKxFile* CDebugTaskList::GetDebugTaskKxFile(int task) const {
  const CDebugTask* t = GetDebugTask(task);
  return t && t->program ? t->program->kxFile() : nullptr;
}

bool CDebugTaskList::TaskOffsetToSource(int task, int offset, int& file, int& line) const {
  CKxFile* kx = GetDebugTaskKxFile(task);
  return kx && kx->OffsetToSource(offset, file, line);
}

// With marks at 40 and 52 around the offset the result is 40; 52 is used only when there is none
// below.
bool CDebugTaskList::GetNearestMarkOffset(int task, int offset, int& out) const {
  CKxFile* kx = GetDebugTaskKxFile(task);
  int below = -1, above = -1;
  if (!kx || !kx->FindMark(offset, below, above)) return false;
  if (below >= 0) {
    out = below;
    return true;
  }
  if (above >= 0) {
    out = above;
    return true;
  }
  return false;
}

CPymProg* CDebugTaskList::FindProgram(const std::string& name) const {
  auto found = programs_.find(Key(name));
  return found == programs_.end() ? nullptr : found->second.get();
}

bool CDebugTaskList::CurrentDebuggable() const {
  CKxFile* kx = GetDebugTaskKxFile(current_);
  return kx && kx->IsOpen();
}

void CDebugTaskList::SelectDebugTask(int task) {
  if (task == -1 || selecting_) return;
  // A window that reacts to onSelect by selecting in turn ends up here again; the flag makes that
  // inner call return and prevents endless recursion.
  selecting_ = true;
  current_ = task;
  if (onSelect) onSelect(task);
  selecting_ = false;
}

void CDebugTaskList::SetTaskState(int task, int state) {
  CDebugTask* t = GetDebugTask(task);
  if (!t) return;
  // The old offset is read first and cleared only after the selection, so onSelect sees the new
  // state together with the old stop line, and the mark hook still learns which line to clear.
  int stoppedAt = t->stopOffset;
  t->state = state;
  if (state != kTaskPaused) t->hasCaller = false;
  SelectDebugTask(task);
  if (state != kTaskPaused && stoppedAt >= 0) {
    t->stopOffset = -1;
    if (onStopMarkCleared) onStopMarkCleared(*t, stoppedAt);
  }
}

void CDebugTaskList::OnTaskStopped(int task, int markOffset, bool inFunction) {
  CDebugTask* t = GetDebugTask(task);
  if (!t) return;
  // All three fields are set before selecting, so the onSelect hook already sees the task as
  // paused at its new line.
  t->state = kTaskPaused;
  t->stopOffset = markOffset;
  t->hasCaller = inFunction;
  SelectDebugTask(task);
}

// The map keeps the entries in ascending task number; task 3 running "main" reads "  3   main".
std::vector<TaskBarEntry> CDebugTaskList::BarEntries() const {
  std::vector<TaskBarEntry> out;
  for (const auto& [number, task] : tasks_)
    if (Listed(task.state)) out.push_back({number, plat::Format("%3d   %s", number, GetDebugTaskName(number).c_str())});
  return out;
}

}  // namespace wb
