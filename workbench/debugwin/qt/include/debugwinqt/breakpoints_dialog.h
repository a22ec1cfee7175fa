// The "Breakpoints" dialog: the run's breakpoints by their texts; rows are
// removed from the list only, and OK puts the list's rows back as the run's
// breakpoints (each cleared on the server and set again).
#pragma once
#include <QDialog>
#include <functional>

#include "debugwin/breakpoint_list.h"

class QListWidget;
class QPushButton;

class BreakpointsDialog : public QDialog {
 public:
  // 'showSource' shows a line breakpoint's source line; false when it cannot.
  BreakpointsDialog(BreakpointList& list, TaskFiles& files, std::function<bool(std::int32_t, int, int)> showSource,
                    QWidget* parent = nullptr);
  QListWidget* Rows() const { return rows_; }
  void accept() override;

 private:
  void UpdateButtons();
  void RemoveSelected();
  void Goto();

  BreakpointList& list_;
  TaskFiles& files_;
  std::function<bool(std::int32_t, int, int)> showSource_;
  std::vector<CBreakpoint> shown_;  // by row data
  QListWidget* rows_;
  QPushButton *goto_, *remove_, *removeAll_;
};
