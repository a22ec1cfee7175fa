// The Tasks dialog (125) and its Auto Start list (136).
#pragma once
#include <QDialog>
#include <QTimer>

class QLabel;
class QListWidget;
class QTreeWidget;

class TasksDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TasksDialog(QWidget* owner);
  void refresh();
  void kill();
  void start_new();
  QTreeWidget* list() const { return list_; }
  QString selection_line() const;
  QString description_line() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int selected_task() const;
  void show_selection();
  QTreeWidget* list_;
  QLabel *line1053_, *line1054_;
  QTimer timer_;
};

class AutoStartDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxEntries = 16;
  explicit AutoStartDialog(QWidget* owner);
  void add();
  void remove_selected();
  void accept() override;   // rewrites [AutoStart] KXProgram1 .. 16
  QListWidget* list() const { return list_; }

 private:
  void update_buttons();
  QListWidget* list_;
};

// The task's state as the list shows it.
QString task_state_name(int state);
