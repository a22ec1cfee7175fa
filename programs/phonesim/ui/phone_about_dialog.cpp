/*
 * Builds the About box from the constants below: picture, version line, legal lines and link,
 * stacked top to bottom in the order they are added. OK closes it, and no other state is involved.
 */
#include "phone_about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "phone_pictures.h"

namespace {

constexpr const char kProductName[] = "QEL";
constexpr const char kFileDescription[] = "Simulated Phone";
constexpr const char kFileVersion[] = "9.2.0";
constexpr int kMajor = 9, kMinor = 2;
constexpr const char kLegalCopyright[] = "Copyright (C) Halvern";
constexpr const char kLegalTrademarks[] = "QEL is a trademark of Halvern";
constexpr const char kMakerPage[] = "https://www.halvern.com/";

// The layout shows rows in call order; the number becomes the label's object name, and the label
// is returned so that a row can be adjusted afterwards.
QLabel* Line(QWidget* box, QVBoxLayout* all, const QString& text, int number) {
  auto* label = new QLabel(text, box);
  label->setObjectName(QString::number(number));
  all->addWidget(label);
  return label;
}

}  // namespace

CPhoneSimAboutDlg::CPhoneSimAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("203");
  setWindowTitle(QString("About %1").arg(kFileDescription));
  auto* all = new QVBoxLayout(this);
  // A pixmap replaces a label's text, so this row starts with none.
  Line(this, all, QString(), kAppIcon)->setPixmap(PhonePicture(kAppIcon));
  // Each arg() fills the lowest placeholders still open, so the order of the calls matters; the
  // line ends in "v9.2 (9.2.0)".
  Line(this, all,
       QString("%1 %2 v%3.%4 (%5)").arg(kProductName, kFileDescription).arg(kMajor).arg(kMinor).arg(kFileVersion),
       204);
  Line(this, all, kLegalCopyright, 205);
  Line(this, all, kLegalTrademarks, 206);
  Line(this, all, QString(), 207);
  // The desktop's browser opens the page; the label shows the hand cursor.
  QLabel* link = Line(this, all, QString("<a href=\"%1\">%1</a>").arg(kMakerPage), 208);
  link->setTextFormat(Qt::RichText);
  link->setOpenExternalLinks(true);
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
  all->addWidget(ok);
}
