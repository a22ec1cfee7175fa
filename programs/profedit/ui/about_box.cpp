#include "about_box.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "dialog_ids.h"
#include "qel/build_stamp.h"

namespace profedit {
namespace {

constexpr const char kProductName[] = "QEL";
constexpr const char kFileDescription[] = "Configure Profile";
constexpr const char kFileVersion[] = "9.2.0";
constexpr int kMajor = 9, kMinor = 2;
constexpr const char kLegalCopyright[] = "Copyright (C) Halvern";
constexpr const char kLegalTrademarks[] = "QEL is a trademark of Halvern";

}  // namespace

void ShowAboutBox(QWidget* owner) {
  QDialog box(owner);
  box.setObjectName("203");
  box.setWindowTitle(QString("About %1").arg(kFileDescription));
  auto* all = new QVBoxLayout(&box);
  auto* icon = Named(new QLabel(&box), 208);
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  all->addWidget(icon);
  all->addWidget(Named(new QLabel(QString("%1 %2 v%3.%4 (%5)")
                                      .arg(kProductName, kFileDescription)
                                      .arg(kMajor)
                                      .arg(kMinor)
                                      .arg(kFileVersion),
                                  &box),
                       204));
  all->addWidget(Named(new QLabel(kLegalCopyright, &box), 205));
  all->addWidget(Named(new QLabel(kLegalTrademarks, &box), 206));
  all->addWidget(Named(new QLabel(QString("Built on ") + QString(QEL_BUILD_STAMP).section(' ', 3), &box), 207));
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(ok, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  all->addWidget(ok);
  box.exec();
}

}  // namespace profedit
