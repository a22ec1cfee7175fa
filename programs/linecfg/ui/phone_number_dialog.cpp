/*
 * Edits the number and program of one assignment that the caller owns. The fields are filled from
 * it in the constructor, and it is written back only after the entry passes the check, so Cancel
 * or a refused OK leaves it unchanged. The assignment's type is not touched here; the page sets it
 * for a new one.
 */
#include "phone_number_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialog_parts.h"
#include "help.h"
#include "platform/debug.h"
#include "qt_boxes.h"

namespace linecfg {
namespace {

enum PhoneNumberControl { kNumberEdit = 1007, kNumberProgram = 1012 };

}  // namespace

CPhoneNumberDialog::CPhoneNumberDialog(QWidget* parent, const LineConfigModel& model, NumberAssignment& assignment,
                                       std::optional<std::size_t> self)
    : QDialog(parent), model_(model), assignment_(assignment), self_(self) {
  setObjectName("132");
  setWindowTitle("Assign Phone Number");
  number_ = Named(new QLineEdit(this), kNumberEdit);
  program_ = Named(new QComboBox(this), kNumberProgram);
  auto* form = new QFormLayout;
  form->addRow("Phone &Number", number_);
  form->addRow("&Program", program_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addLayout(OkCancelHelp(this, kHelpPhoneNumberDialog));
  // A program that is no longer among the names shows as the first entry, and OK then stores that
  // one.
  FillNames(program_, model.programNames, assignment.program);
  number_->setText(QString::fromStdString(assignment.displayNumber));
}

void CPhoneNumberDialog::accept() {
  std::string number = number_->text().toStdString();
  std::string program = Selected(program_);
  // The check gets the assignments of both types, because self_ is a position in the whole vector
  // and not a line of one page. On an error the dialog stays open with the entry as typed.
  if (auto error = CheckPhoneNumber(number, program, model_.numberAssignments, self_)) {
    qtboxes::Box(error->text, error->caption, MB_OK | MB_ICONERROR);
    return;
  }
  assignment_.displayNumber = number;
  assignment_.program = program;
  QDialog::accept();
}

}  // namespace linecfg
