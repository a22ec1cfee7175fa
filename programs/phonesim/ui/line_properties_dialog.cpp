/*
 * Builds the form for the three line texts and reads the edited values back. The dialog changes
 * nothing outside itself: its caller runs it and, if it was accepted, fetches texts() and passes
 * them on. Texts are cut to the allowed length both on the way in and on the way out.
 */
#include "line_properties_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "phone_settings.h"

namespace {

// The text is cut before it enters the field, and setMaxLength then limits what can be typed. The
// dialog owns the field and its caption.
QLineEdit* AddText(QWidget* dialog, QFormLayout* form, const char* label, int number, const std::string& text) {
  auto* edit = new QLineEdit(QString::fromStdString(CutText(text)), dialog);
  edit->setObjectName(QString::number(number));
  edit->setMaxLength(static_cast<int>(kMaxLineText));
  edit->setMinimumWidth(220);
  auto* caption = new QLabel(label, dialog);
  // The buddy makes the caption's Alt letter move the focus to the field.
  caption->setBuddy(edit);
  form->addRow(caption, edit);
  return edit;
}

std::string Text(const QLineEdit* edit) { return CutText(edit->text().toStdString()); }

}  // namespace

CLinePropertiesDlg::CLinePropertiesDlg(const LineTexts& texts, QWidget* parent) : QDialog(parent) {
  setObjectName("150");
  setWindowTitle("Simulated Phone Line Properties");
  auto* form = new QFormLayout(this);
  ani_ = AddText(this, form, "&ANI:", 1025, texts.ani);
  dnis_ = AddText(this, form, "&DNIS:", 1026, texts.dnis);
  callerName_ = AddText(this, form, "Caller &Name:", 1027, texts.callerName);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

LineTexts CLinePropertiesDlg::texts() const { return {Text(ani_), Text(dnis_), Text(callerName_)}; }
