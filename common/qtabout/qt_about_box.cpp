/*
 * Builds the About box afresh on the stack for each call and runs it modally, so ShowAboutBox
 * returns only once the box is closed. The rows are stacked in one vertical layout, and each label
 * carries its number as object name, by which it can be found. A click on the link goes through
 * OpenPage, which hands the address to the function set by SetPageOpener or, when none is set, to
 * the desktop.
 */
#include "qt_about_box.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace qtabout {
namespace {

constexpr const char kProductName[] = "QEL";
constexpr const char kFileVersion[] = "9.2.0";
constexpr int kMajor = 9, kMinor = 2;
constexpr const char kLegalCopyright[] = "Copyright (C) Halvern";
constexpr const char kLegalTrademarks[] = "QEL is a trademark of Halvern";

// A static inside the function is made on first use, whatever the order in which other statics
// start. The reference lets SetPageOpener replace it in place.
std::function<void(const QString&)>& PageOpener() {
  static std::function<void(const QString&)> opener;
  return opener;
}

void OpenPage(const QString& page) {
  if (PageOpener()) return PageOpener()(page);
  QDesktopServices::openUrl(QUrl(page));
}

// The pointer is a hand over the link; a left-button release inside it
// opens the page, with the wait cursor while the desktop starts it.
class MakerLink : public QLabel {
 public:
  explicit MakerLink(QWidget* parent) : QLabel(QString("<u>%1</u>").arg(kMakerPage), parent) {
    setObjectName("208");
    setStyleSheet("color: blue;");
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // After a press the label keeps the mouse until the release, so the release can come from
    // outside it; both rect() and position() are in the label's own coordinates.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OpenPage(kMakerPage);
    QApplication::restoreOverrideCursor();
  }
};

QLabel* Line(QDialog* box, const QString& text, int id) {
  auto* label = new QLabel(text, box);
  label->setObjectName(QString::number(id));
  box->layout()->addWidget(label);
  return label;
}

}  // namespace

void SetPageOpener(std::function<void(const QString&)> opener) { PageOpener() = std::move(opener); }

void ShowAboutBox(QWidget* owner, const AboutText& text) {
  QDialog box(owner);
  box.setObjectName("203");
  box.setWindowTitle(QString("About %1").arg(text.fileDescription));
  // Giving the box as parent also installs the layout as box.layout(), which Line uses, so this
  // comes before the first row.
  auto* all = new QVBoxLayout(&box);
  Line(&box, QString(), text.iconId)
      ->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  // With the description "Setup" the row reads "QEL Setup v9.2 (9.2.0)".
  Line(&box, QString("%1 %2 v%3.%4 (%5)").arg(kProductName, text.fileDescription).arg(kMajor).arg(kMinor).arg(kFileVersion),
       204);
  Line(&box, kLegalCopyright, 205);
  Line(&box, kLegalTrademarks, 206);
  // An empty text still adds its row, so a label named 207 exists either way.
  Line(&box, text.line207, 207);
  all->addWidget(new MakerLink(&box));
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(ok, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  all->addWidget(ok);
  box.exec();
}

}  // namespace qtabout
