#include "task_list_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>

#include "platform/debug.h"
#include "platform/text.h"
#include "shell_services.h"

namespace wb {

const char* TaskStateText(int state) {
  static const char* const kTexts[] = {"",         "Executing",     "Paused",  "Stepping Into",
                                       "Stepping Out", "Stepping Next", "Stopped", "Killed"};
  return state >= 0 && state < static_cast<int>(std::size(kTexts)) ? kTexts[state] : "";
}

CTaskListFrame::CTaskListFrame(QToolBar* bar) : QObject(bar), box_(new QComboBox(bar)), state_(new QLabel(bar)) {
  box_->setObjectName("tasks");
  box_->setMinimumContentsLength(24);
  state_->setObjectName("taskState");
  state_->setMinimumWidth(100);
  bar->addWidget(box_);
  bar->addWidget(state_);
  tasks_.onSelect = [this](int task) { ShowTask(task); };
  connect(box_, &QComboBox::activated, this, [this](int index) {
    if (!filling_) tasks_.SelectDebugTask(box_->itemData(index).toInt());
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
  if (tasks_.OnTaskListBlock(block)) Refresh();
  QApplication::restoreOverrideCursor();
}

void CTaskListFrame::Refresh() {
  filling_ = true;
  box_->clear();
  for (const TaskBarEntry& entry : tasks_.BarEntries()) box_->addItem(QString::fromStdString(entry.text), entry.task);
  filling_ = false;
  ShowTask(tasks_.current());
}

void CTaskListFrame::ShowTask(int task) {
  filling_ = true;
  box_->setCurrentIndex(box_->findData(task));
  filling_ = false;
  state_->setText(TaskStateText(tasks_.GetDebugTaskState(task)));
  emit changed();
}

void CTaskListFrame::RunCommand(int command) {
  RunTaskCommand(command, tasks_, *this);
  emit changed();
}

bool CTaskListFrame::CallTask(TaskCall call, int task) {
  DebuggerClient* debugger = Debugger();
  return debugger && debugger->CallTask(call, task);
}

void CTaskListFrame::LostCommunication(const std::string& text) {
  MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONERROR);
  if (DebuggerClient* debugger = Debugger()) debugger->EndDebugging();
}

}  // namespace wb
