/*
 * Asks for a number and the analysis choice in a modal dialog. run_make_call_dialog builds it from
 * the caller's values, runs it, and reads the widgets back only when it was accepted. Building and
 * reading are separate functions that find the widgets by object name, so the names set in one
 * must match those looked up in the other.
 */
#include "make_call_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <memory>


namespace {
constexpr int kMaxNumber = 31;
}  // namespace

QDialog* new_make_call_dialog(QWidget* owner, const std::string& number, bool analysis) {
  auto* d = new QDialog(owner);
  d->setWindowTitle("Velim Resource Manager Trunk Make Call");
  auto* form = new QFormLayout(d);
  auto* edit = new QLineEdit(QString::fromStdString(number), d);
  edit->setObjectName("1111");
  edit->setMaxLength(kMaxNumber);
  form->addRow("&Phone number to dial:", edit);
  auto* box = new QCheckBox("&Enable Call Progress Analysis", d);
  box->setObjectName("1049");
  box->setChecked(analysis);
  form->addRow(box);
  auto* dial = new QPushButton("&Dial", d);
  dial->setObjectName("1");
  // Enter in the number field dials.
  dial->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", d);
  cancel->setObjectName("2");
  form->addRow(dial, cancel);
  QObject::connect(dial, &QPushButton::clicked, d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  return d;
}

void read_make_call_dialog(QDialog& dialog, std::string* number, bool* analysis) {
  *number = dialog.findChild<QLineEdit*>("1111")->text().left(kMaxNumber).toStdString();
  *analysis = dialog.findChild<QCheckBox*>("1049")->isChecked();
}

bool run_make_call_dialog(QWidget* owner, std::string* number, bool* analysis) {
  // The dialog is deleted here on return; Qt then removes it from its owner's children, so it is
  // not deleted twice.
  std::unique_ptr<QDialog> d(new_make_call_dialog(owner, *number, *analysis));
  // Cancelling leaves the caller's number and choice as they were.
  if (d->exec() != QDialog::Accepted) return false;
  read_make_call_dialog(*d, number, analysis);
  return true;
}
