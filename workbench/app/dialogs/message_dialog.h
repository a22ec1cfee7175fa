// The "workbench Message" dialog: a failure text with the style's icon and
// a Help button that opens the given topic. The program installs it as the
// shell's workbench-message shower.
#pragma once
#include <QDialog>

namespace wb {

class CWorkbenchMessageDlg : public QDialog {
  Q_OBJECT
 public:
  CWorkbenchMessageDlg(QWidget* parent, const QString& text, unsigned style, int helpTopic);

 private:
  int helpTopic_;
};

// Routes the shell's workbench messages to the dialog, unless a message-box
// hook (the tests' recorder) takes every box.
void InstallWorkbenchMessageDialog(QWidget* owner);

}  // namespace wb
