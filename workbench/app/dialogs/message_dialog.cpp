/*
 * Shows workbench messages with an icon and a Help button. InstallWorkbenchMessageDialog registers
 * a function with the shell, and each message then either goes to an installed message-box hook or
 * opens the dialog and waits until it closes.
 */
#include "message_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "help.h"
#include "platform/debug.h"
#include "wbshell/workbench_message.h"

namespace wb {
namespace {

QStyle::StandardPixmap IconOf(unsigned style) {
  // Keeps only the icon bits, so button bits do not disturb the match: 0x31 gives 0x30, the Win32
  // value of MB_ICONWARNING. Styles with no icon listed here get the information icon.
  switch (style & 0xF0) {
    case MB_ICONERROR: return QStyle::SP_MessageBoxCritical;
    case MB_ICONWARNING: return QStyle::SP_MessageBoxWarning;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    default: return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

CWorkbenchMessageDlg::CWorkbenchMessageDlg(QWidget* parent, const QString& text, unsigned style, int helpTopic)
    : QDialog(parent), helpTopic_(helpTopic) {
  setWindowTitle("workbench Message");
  setObjectName("workbenchMessage");
  auto* icon = new QLabel;
  icon->setPixmap(QApplication::style()->standardIcon(IconOf(style)).pixmap(32, 32));
  auto* label = new QLabel(text);
  label->setObjectName("text");
  label->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelp(helpTopic_); });
  auto* row = new QHBoxLayout;
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(label, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  QApplication::beep();
}

void InstallWorkbenchMessageDialog(QWidget* owner) {
  // The registered function outlives this call and perhaps the owner. QPointer turns null when the
  // owner is destroyed, and the dialog then opens without a parent.
  QPointer<QWidget> parent(owner);
  SetWorkbenchMessageShower([parent](const std::string& text, unsigned style, int helpTopic) {
    // Asked at each message, so a hook installed later still takes effect. The help topic is
    // dropped on this path.
    if (plat::MessageBoxHookInstalled()) {
      MessageBox(0, text.c_str(), "workbench Message", MB_OK | style);
      return;
    }
    CWorkbenchMessageDlg(parent, QString::fromStdString(text), style, helpTopic).exec();
  });
}

}  // namespace wb
