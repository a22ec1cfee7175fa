// The "Delete Application" confirmation asked before a program leaves the
// project, with its do-not-ask-again box.
#pragma once
#include <QDialog>

class QCheckBox;

namespace wb {

class CDeleteAppDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CDeleteAppDlg(QWidget* parent);
  bool doNotShowAgain() const;

 private:
  QCheckBox* dontShow_;
};

// The project's question before a program is removed: the dialog unless the
// user turned it off ("Window" "ShowDeleteAppDlg"); true goes on.
bool ConfirmRemoveProgram(QWidget* parent);

}  // namespace wb
