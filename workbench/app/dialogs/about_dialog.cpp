/*
 * Builds the About box wholly in the constructor from one block of literals. The widgets are
 * created without a parent and pass to the dialog when the layout adds them, so Qt deletes them
 * with it. Nothing changes after construction, and OK simply closes the box.
 */
#include "about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/text.h"

namespace wb {
namespace {

// The program's version block.
constexpr const char kProductName[] = "QEL";
constexpr const char kFileDescription[] = "workbench";
// These numbers and the kFileVersion text are separate literals, so a new version has to change
// both.
constexpr int kVersionMajor = 1, kVersionMinor = 0;
constexpr const char kFileVersion[] = "1.0.0";
constexpr const char kLegalNotice[] = "Copyright (C) Halvern. All rights reserved.";
constexpr const char kTrademarks[] = "Velim and QEL are trademarks of Halvern.";
constexpr const char kMakerPage[] = "https://www.halvern.com/";

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("aboutBox");
  setWindowTitle(QString("About %1").arg(kFileDescription));
  auto* icon = new QLabel;
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  // Gives "QEL workbench v1.0 (1.0.0)".
  auto* product = new QLabel(QString::fromStdString(plat::Format("%s %s v%d.%d (%s)", kProductName, kFileDescription,
                                                                 kVersionMajor, kVersionMinor, kFileVersion)));
  product->setObjectName("product");
  // The single calls fill %1 to %3 and the last one %4 and %5: "workbench 1.0 Built", then the
  // date and time when this source file was compiled, which a rebuild of other sources leaves
  // alone.
  auto* banner = new QLabel(QString("%1 %2.%3 Built %4 %5")
                                .arg(kFileDescription)
                                .arg(kVersionMajor)
                                .arg(kVersionMinor)
                                .arg(__DATE__, __TIME__));
  banner->setObjectName("banner");
  auto* link = new QLabel(QString("<a href=\"%1\">%1</a>").arg(kMakerPage));
  link->setObjectName("link");
  // Without this the label would only emit linkActivated, which nothing here connects.
  link->setOpenExternalLinks(true);
  link->setCursor(Qt::PointingHandCursor);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(icon);
  layout->addWidget(product);
  layout->addWidget(new QLabel(kLegalNotice));
  layout->addWidget(new QLabel(kTrademarks));
  layout->addWidget(banner);
  layout->addWidget(link);
  layout->addWidget(buttons);
}

}  // namespace wb
