/*
 * Shows the call-progress dialog as a modal Qt window and turns the way it closed into an answer.
 * Run keeps the dialog on its stack and publishes it in open_ only while it is shown. End, called
 * from a message handled during exec, closes it with a code of its own, which Run reports as no
 * answer; other closes read the checked button.
 */
#include "simback/qt_cpa_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace simback {
namespace {

// The code End() closes the dialog with; Accepted and Rejected both keep
// the checked answer.
constexpr int kEndedCode = 2;

}  // namespace

QtCpaDialog::QtCpaDialog(const CpaDialogModel& model, QWidget* parent)
    : QDialog(parent), buttons_(new QButtonGroup(this)) {
  setWindowTitle(kCpaDialogTitle);
  setObjectName("DIALOG_CPA");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* number = new QLabel(QString::fromStdString(model.dialled), this);
  number->setObjectName("dialled");
  number->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(kCpaNumberLabel, number);
  layout->addLayout(form);
  int id = 0;
  for (const CpaChoiceInfo& c : CpaChoices()) {
    auto* radio = new QRadioButton(c.label, this);
    radio->setObjectName(QString("choice%1").arg(id));
    radio->setChecked(c.choice == model.checked);
    // The button's id is the enum value, so Checked can cast it straight back;
    // GlareInboundRinging, for instance, has id 3.
    buttons_->addButton(radio, static_cast<int>(c.choice));
    layout->addWidget(radio);
    ++id;
  }
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  box->button(QDialogButtonBox::Ok)->setObjectName("ok");
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(box);
}

CpaChoice QtCpaDialog::Checked() const {
  const int id = buttons_->checkedId();
  // checkedId gives -1 when no button is checked.
  return id < 0 ? kCpaInitialChoice : static_cast<CpaChoice>(id);
}

std::optional<CpaChoice> QtCpaDialogHost::Run(const CpaDialogModel& model) {
  QtCpaDialog dialog(model, QApplication::activeWindow());
  open_ = &dialog;
  const int code = dialog.exec();
  open_ = nullptr;
  if (code == kEndedCode) return std::nullopt;
  return dialog.Checked();
}

void QtCpaDialogHost::End() {
  // Makes exec in Run return 2; without an open dialog it does nothing.
  if (open_) open_->done(kEndedCode);
}

void InstallQtCpaDialog() {
  static QtCpaDialogHost host;
  SetCpaDialogHost(&host);
}

}  // namespace simback
