/*
 * Supplies what the dialogs have in common, with object names made from numeric ids so that a
 * control can be found by its number. The button row ends the dialog through its virtual accept(),
 * so a dialog that overrides it can refuse OK.
 */
#include "dialog_parts.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "help.h"

namespace linecfg {

QLayout* OkCancelHelp(QDialog* dialog, int topic) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = Named(new QPushButton("OK", dialog), 1);
  auto* cancel = Named(new QPushButton("Cancel", dialog), 2);
  auto* help = Named(new QPushButton("Help", dialog), 9);
  ok->setDefault(true);
  for (QPushButton* b : {ok, cancel, help}) row->addWidget(b);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(help, &QPushButton::clicked, dialog, [topic] { ShowHtmlHelp(topic); });
  // The row has no parent yet; the caller's addLayout takes it over.
  return row;
}

void FillNames(QComboBox* box, const std::vector<std::string>& names, const std::string& current, const char* skip) {
  box->clear();
  for (const std::string& n : names)
    if (!skip || n != skip) box->addItem(QString::fromStdString(n));
  // With Sales and Support in the box, "Support" selects 1 and an unknown name 0; an empty box
  // gets -1.
  int at = box->findText(QString::fromStdString(current), Qt::MatchExactly | Qt::MatchCaseSensitive);
  box->setCurrentIndex(at >= 0 ? at : (box->count() ? 0 : -1));
}

std::string Selected(const QComboBox* box) {
  return box->currentIndex() < 0 ? std::string() : box->currentText().toStdString();
}

}  // namespace linecfg
