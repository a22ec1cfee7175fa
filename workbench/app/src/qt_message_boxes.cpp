/*
 * Routes the platform layer's message boxes to QMessageBox. The installed hook splits the flag
 * word into buttons and icon, sets the default button, runs the box modally and translates the
 * pressed button back to the ID that callers expect. The hook captures nothing, but a QApplication
 * must exist by the time a box is shown.
 */
#include "qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/debug.h"

namespace wb {
namespace {

QMessageBox::StandardButtons ButtonsOf(unsigned flags) {
  // The low four bits hold the button set and the next four the icon: a type of 0x34 is read as 4
  // here and as 0x30 in QtIconOf. An unlisted set gets a lone OK.
  switch (flags & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon QtIconOf(unsigned flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int Answer(int pressed) {
  switch (pressed) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    default: return IDOK;
  }
}

// The reverse of Answer, used to turn the platform's default ID into a Qt button.
QMessageBox::StandardButton ButtonOf(int id) {
  switch (id) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    case IDRETRY: return QMessageBox::Retry;
    default: return QMessageBox::Ok;
  }
}

}  // namespace

void InstallQtMessageBoxes() {
  plat::SetMessageBoxHook([](const std::string& text, const std::string& caption, UINT type) {
    QMessageBox box(QtIconOf(type), QString::fromStdString(caption), QString::fromStdString(text), ButtonsOf(type),
                    QApplication::activeWindow());
    // The question's safe answer (No to overwriting) is what Enter gives.
    box.setDefaultButton(ButtonOf(plat::DefaultButton(type)));
    return Answer(box.exec());
  });
}

}  // namespace wb
