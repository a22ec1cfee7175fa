// The plug-in list (dialog 137): the [RLLs] the next start loads.
#pragma once
#include <QDialog>

class QLineEdit;
class QListWidget;

class RllsDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxEntries = 16;
  explicit RllsDialog(QWidget* owner);
  void add();
  void remove_selected();
  void accept() override;   // rewrites [RLLs] RLL1 .. 16 and MaxArgvLength
  QListWidget* list() const { return list_; }
  QLineEdit* max_argv() const { return maxArgv_; }

 private:
  void update_buttons();
  QListWidget* list_;
  QLineEdit* maxArgv_;
};
