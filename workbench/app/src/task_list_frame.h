// The main window's share of a debugging run: the runtime's task list as
// the debugger reports it, the Current Task bar over it, the task commands,
// and the runtime's error texts in their box. The debugger delivers its
// task lists and error texts here (KdmMainFrame).
#pragma once
#include <QObject>
#include <functional>

#include "debugger/kdm_dispatch.h"
#include "wbtasks/debug_task_list.h"
#include "wbtasks/task_commands.h"

class QComboBox;
class QLabel;
class QToolBar;

namespace wb {

class CTaskListFrame : public QObject, public KdmMainFrame, public TaskCaller {
  Q_OBJECT
 public:
  // Fills 'bar' (the Current Task bar) with its task list and state.
  explicit CTaskListFrame(QToolBar* bar);

  CDebugTaskList& tasks() { return tasks_; }
  QComboBox* taskBox() const { return box_; }
  QLabel* stateLabel() const { return state_; }

  void OnRuntimeError(const std::u16string& text) override;
  void OnTaskList(const kdm::TaskList& list) override;
  // The snapshot as a block (see CDebugTaskList::OnTaskListBlock).
  void OnTaskListBlock(std::span<const std::uint8_t> block);
  // Refills the bar's list and selects the current task again.
  void Refresh();

  bool CommandEnabled(int command) const { return TaskCommandEnabled(command, tasks_); }
  void RunCommand(int command);
  bool CallTask(TaskCall call, int task) override;
  void LostCommunication(const std::string& text) override;

  // The task nearest to a number typed into the bar (-1: none), as the
  // debugger's windows choose it; and the user's choice, which they follow.
  std::function<int(const std::u16string& typed)> chooseTyped;
  std::function<void(int task)> taskPicked;

 signals:
  // The task list or the current task changed: the commands follow.
  void changed();

 private:
  void ShowTask(int task);
  void Pick(int task);
  void Typed();

  CDebugTaskList tasks_;
  QComboBox* box_;
  QLabel* state_;
  bool filling_ = false;
};

// "Executing", "Paused", ... for a task state; empty for none.
const char* TaskStateText(int state);

}  // namespace wb
