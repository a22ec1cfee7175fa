// What the debugger keeps from one run to the next: the breakpoints and
// watches kept for the next run, and the watch list with its window, which
// is hidden between runs, not destroyed. Names are read from the programs
// of the run that is on, if any.
#pragma once
#include <QPointer>
#include <functional>

#include "debugwin/kept_breakpoints.h"
#include "debugwinqt/watch_window.h"

class QWidget;

class DebugKeeping : public TaskFiles {
 public:
  explicit DebugKeeping(DebugCalls& calls) : calls_(calls) {}
  ~DebugKeeping() override;
  DebugKeeping(const DebugKeeping&) = delete;
  DebugKeeping& operator=(const DebugKeeping&) = delete;

  KeptBreakpoints& Kept() { return kept_; }
  WatchList& Watches() { return watches_; }
  // The watch window, made and placed on first use.
  WatchWindow& Window(const std::function<void(QWidget*)>& place);
  WatchWindow* ExistingWindow() const { return window_.data(); }

  // The run whose programs name the watches; null between runs.
  void SetRun(TaskFiles* run) { run_ = run; }
  CKxFile* TaskKxFile(std::int32_t task) override { return run_ ? run_->TaskKxFile(task) : nullptr; }

 private:
  DebugCalls& calls_;
  KeptBreakpoints kept_;
  WatchList watches_;
  TaskFiles* run_ = nullptr;
  QPointer<WatchWindow> window_;
};
