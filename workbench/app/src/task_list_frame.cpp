/*
 * Shows the debugging run's task list in a combo box with a picture of the current task's state.
 * New lists go into tasks_ and Refresh rebuilds the box from it, while a choice made or typed by
 * the user goes through Pick to tasks_ and on to taskPicked. ShowTask brings the box, the state
 * label and the changed signal into line with one task. Task commands reach the registered
 * debugger through CallTask.
 */
#include "task_list_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include "debugwin/task_pictures.h"
#include "debugwinqt/tasks_window.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "shell_services.h"

namespace wb {

const char* TaskStateText(int state) {
  static const char* const kTexts[] = {"",         "Executing",     "Paused",  "Stepping Into",
                                       "Stepping Out", "Stepping Next", "Stopped", "Killed"};
  // The range test keeps an unknown state out of the table: 2 gives "Paused", while -1 or 8 gives
  // the empty text.
  return state >= 0 && state < static_cast<int>(std::size(kTexts)) ? kTexts[state] : "";
}

CTaskListFrame::CTaskListFrame(QToolBar* bar) : QObject(bar), box_(new QComboBox(bar)), state_(new QLabel(bar)) {
  box_->setObjectName("tasks");
  box_->setToolTip("Current Task");
  box_->setMinimumContentsLength(24);
  // A task number may be typed: the nearest listed task is chosen.
  box_->setEditable(true);
  box_->setInsertPolicy(QComboBox::NoInsert);
  state_->setObjectName("taskState");
  state_->setMinimumWidth(24);
  bar->addWidget(box_);
  bar->addWidget(state_);
  // A selection made in tasks_ itself, not by way of the box, is shown through this callback.
  tasks_.onSelect = [this](int task) { ShowTask(task); };
  connect(box_, &QComboBox::activated, this, [this](int index) {
    if (!filling_) Pick(box_->itemData(index).toInt());
  });
  // Comes on Return, and also when the field loses the focus with nothing chosen.
  connect(box_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    if (!filling_) Typed();
  });
}

void CTaskListFrame::OnRuntimeError(const std::u16string& text) {
  if (text.empty()) return;
  MessageBox(0, plat::U16ToUtf8(text).c_str(), "QEL Runtime Error", MB_OK | MB_ICONERROR);
}

void CTaskListFrame::OnTaskList(const kdm::TaskList& list) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  tasks_.Apply(list);
  Refresh();
  QApplication::restoreOverrideCursor();
}

void CTaskListFrame::OnTaskListBlock(std::span<const std::uint8_t> block) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A block that OnTaskListBlock answers with false leaves the bar as it stands.
  if (tasks_.OnTaskListBlock(block)) Refresh();
  QApplication::restoreOverrideCursor();
}

void CTaskListFrame::Refresh() {
  // While this is set, the box's signals are not taken for a choice by the user.
  filling_ = true;
  box_->clear();
  // The task number goes in as item data: ShowTask finds the entry by it and Pick receives it.
  for (const TaskBarEntry& entry : tasks_.BarEntries()) box_->addItem(QString::fromStdString(entry.text), entry.task);
  filling_ = false;
  ShowTask(tasks_.current());
}

void CTaskListFrame::ShowTask(int task) {
  filling_ = true;
  // A task that is not listed gives -1, which clears the selection and, below, the text.
  const int index = box_->findData(task);
  box_->setCurrentIndex(index);
  // What was typed gives way to the chosen task's entry, its number first.
  box_->setEditText(index >= 0 ? box_->itemText(index) : QString());
  box_->lineEdit()->setCursorPosition(0);
  box_->setEnabled(box_->count() > 0);
  filling_ = false;
  // The state's picture; "Task State" without a known state.
  const int state = tasks_.GetDebugTaskState(task);
  const TaskStateLook* look = FindTaskStateLook(state);
  state_->setPixmap(TreePictureIcon(TaskPicture(state)).pixmap(16, 16));
  state_->setToolTip(QString::fromLatin1(look ? look->tooltip : kTaskStateLooks[0].tooltip));
  state_->setAccessibleName(QString::fromLatin1(TaskStateText(state)));
  emit changed();
}

void CTaskListFrame::Pick(int task) {
  tasks_.SelectDebugTask(task);
  if (taskPicked) taskPicked(task);
}

void CTaskListFrame::Typed() {
  // Without a chooser the answer is -1, the same as for no near task.
  const int task = chooseTyped ? chooseTyped(box_->currentText().toStdU16String()) : -1;
  // The number must also be in the list. Otherwise the current task is shown again, which replaces
  // what was typed.
  if (task != -1 && tasks_.GetDebugTask(task)) Pick(task);
  else ShowTask(tasks_.current());
}

void CTaskListFrame::RunCommand(int command) {
  // Passed as the TaskCaller, so the command can come back through CallTask and LostCommunication.
  RunTaskCommand(command, tasks_, *this);
  emit changed();
}

bool CTaskListFrame::CallTask(TaskCall call, int task) {
  DebuggerClient* debugger = Debugger();
  return debugger && debugger->CallTask(call, task);
}

// The debugger tells the user, once for however many ways it was found.
void CTaskListFrame::LostCommunication(const std::string& text) {
  if (DebuggerClient* debugger = Debugger()) debugger->ServerLost();
  else MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONERROR);
}

}  // namespace wb
