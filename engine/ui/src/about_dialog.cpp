// About box: the engine's version block, path, build text and the
// settings' own line.
#include "about_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "engine/start.h"
#include "settings/settings.h"

namespace {

// Shows a modal box of text lines, built afresh on each call from the constants here, the engine's
// path and build text, and one setting. Each line is a label named after its dialog item number.
constexpr const char* kProduct = "QEL", *kDescription = "QEL Runtime Engine", *kVersionText = "9.2.0";
constexpr int kMajor = 9, kMinor = 2;
constexpr const char* kCopyright = "Copyright (C) Halvern";
constexpr const char* kTrademarks = "QEL is a trademark of Halvern";

// The dialog owns the label; the pointer is returned so that the caller can still change it, as
// the picture line does.
QLabel* line(QDialog* d, QVBoxLayout* l, int id, const QString& text) {
  auto* label = new QLabel(text, d);
  label->setObjectName(QString("id%1").arg(id));
  l->addWidget(label);
  return label;
}

}  // namespace

void show_about(QWidget* owner) {
  QDialog d(owner);
  d.setObjectName("IDD_ABOUTBOX");
  d.setWindowTitle(QString("About %1").arg(kDescription));
  auto* l = new QVBoxLayout(&d);
  // No product page is known, so the picture links nowhere.
  line(&d, l, 1117, QString())->setPixmap(d.windowIcon().pixmap(32, 32));
  // Gives "QEL QEL Runtime Engine v9.2 (9.2.0)".
  line(&d, l, 1120, QString("%1 %2 v%3.%4 (%5)").arg(kProduct, kDescription).arg(kMajor).arg(kMinor).arg(kVersionText));
  line(&d, l, 1121, kCopyright);
  line(&d, l, 1122, kTrademarks);
  line(&d, l, 1013, QString::fromStdString(engine_module_path()));
  // trimmed() drops white space and line ends around the banner, which would otherwise add blank
  // lines to the label.
  line(&d, l, 1014, QString::fromStdString(build_banner()).trimmed());
  line(&d, l, 1059, QString::fromStdString(setting_string(setting_row::GUI_AboutBoxText)));
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
  QObject::connect(ok, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  l->addWidget(ok);
  // Blocks until the box is closed, so the dialog can live on the stack.
  d.exec();
}
