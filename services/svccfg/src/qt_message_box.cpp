/*
 * Shows the platform layer's message boxes as modal Qt dialogs, translating the Win32 type flags
 * on the way in and the pressed button on the way out.
 */
#include "qt_message_box.h"

#include "platform/debug.h"

#include <QMessageBox>

namespace {

constexpr UINT kButtonsMask = 0xF, kIconMask = 0x70;

QMessageBox::Icon IconOf(UINT type) {
  // The icon is one value in a bit field, so it is masked and compared whole, not tested bit by
  // bit.
  switch (type & kIconMask) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int Show(const std::string& text, const std::string& caption, UINT type) {
  QMessageBox box(IconOf(type), QString::fromStdString(caption), QString::fromStdString(text));
  bool okCancel = (type & kButtonsMask) == MB_OKCANCEL;
  // Any button set other than OK/Cancel is shown with OK alone, and then the answer is IDOK.
  box.setStandardButtons(okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
  if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  return box.exec() == QMessageBox::Cancel ? IDCANCEL : IDOK;
}

}  // namespace

void InstallQtMessageBoxHook() { plat::SetMessageBoxHook(Show); }
