/*
 * Asks whether a program may leave the project: ConfirmRemoveProgram runs the dialog and keeps the
 * do-not-ask choice in the profile, while the dialog itself only reports its check box.
 */
#include "delete_app_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "help.h"
#include "wbshell/installation.h"
#include "wbshell/profile.h"

namespace wb {

CDeleteAppDlg::CDeleteAppDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Delete Application");
  setObjectName("deleteApplication");
  auto* text = new QLabel(
      "When deleting an application from a project, please ensure the application is not referenced in the line "
      "configurations.");
  text->setWordWrap(true);
  dontShow_ = new QCheckBox("&Do not display this dialog in the future");
  dontShow_->setObjectName("doNotShow");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelp(kHelpDeleteApplication); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(dontShow_);
  layout->addWidget(buttons);
}

bool CDeleteAppDlg::doNotShowAgain() const { return dontShow_->isChecked(); }

bool ConfirmRemoveProgram(QWidget* parent) {
  // A stored 0 counts as consent, so the caller goes on without a question.
  if (Profile::GetInt("Window", "ShowDeleteAppDlg", 1) == 0) return true;
  CDeleteAppDlg dialog(parent);
  int result = dialog.exec();
  // Written after OK and Cancel alike, so the box counts whichever button closes the dialog:
  // ticked stores 0, unticked 1. The return value depends on the button alone.
  Profile::WriteInt("Window", "ShowDeleteAppDlg", dialog.doNotShowAgain() ? 0 : 1);
  return result == QDialog::Accepted;
}

}  // namespace wb
