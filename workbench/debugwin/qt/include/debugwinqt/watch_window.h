// The "Variables Watch" window: one row per watched variable with its value,
// sorted by a column at each click on its header.
#pragma once
#include <QDialog>

#include "debugwin/watch_list.h"

class QPushButton;
class QTableWidget;

class WatchWindow : public QDialog {
 public:
  WatchWindow(WatchList& list, TaskFiles& files, DebugCalls& calls, QWidget* parent = nullptr);
  // Fetches every value again and shows the rows.
  void Refill();
  QTableWidget* Table() const { return table_; }
  const WatchRows& Rows() const { return rows_; }
  // Enter and Esc close the window, its frame in the main window too.
  void done(int result) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowRows();
  void RemoveSelected();
  void RemoveAll();
  void UpdateButtons();
  void FitColumns();

  WatchList& list_;
  TaskFiles& files_;
  DebugCalls& calls_;
  WatchRows rows_;
  QTableWidget* table_;
  QPushButton *remove_, *removeAll_, *refresh_;
};
