/*
 * Answers the platform's message boxes with modal Qt ones. The installed hook splits the flag word
 * into buttons, icon and default button, runs the box, and turns the pressed button back into the
 * id the caller expects. Box builds no dialog of its own but forwards to MessageBox.
 */
#include "qt_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/debug.h"

namespace qtboxes {
namespace {

// The low four bits hold one number for the button set, not separate flags, so they are masked and
// compared whole. For MB_YESNO | MB_ICONWARNING, 0x34, this mask leaves 4 and the one in IconOf
// leaves 0x30.
QMessageBox::StandardButtons ButtonsOf(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The box's answers and the buttons giving them, read both ways; anything
// else is OK.
struct Answer {
  int id;
  QMessageBox::StandardButton button;
};
constexpr Answer kAnswers[] = {
    {IDCANCEL, QMessageBox::Cancel}, {IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDRETRY, QMessageBox::Retry}};

int ButtonId(int pressed) {
  for (const Answer& a : kAnswers)
    if (a.button == pressed) return a.id;
  return IDOK;
}

QMessageBox::StandardButton ButtonOf(int id) {
  for (const Answer& a : kAnswers)
    if (a.id == id) return a.button;
  return QMessageBox::Ok;
}

}  // namespace

void InstallQtMessageBoxes() {
  plat::SetMessageBoxHook([](const std::string& text, const std::string& caption, UINT type) {
    // The front modal dialog is preferred, since the active window can be a different one. With
    // neither, the owner is null and the box stands alone.
    QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(IconOf(type), QString::fromStdString(caption), QString::fromStdString(text), ButtonsOf(type), owner);
    // Set before exec, because changing a window flag hides a widget that is already shown.
    if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The question's safe answer (No to overwriting) is what Enter gives.
    box.setDefaultButton(ButtonOf(plat::DefaultButton(type)));
    return ButtonId(box.exec());
  });
}

int Box(const std::string& text, const std::string& caption, unsigned type) {
  return MessageBox(0, text.c_str(), caption.c_str(), type);
}

}  // namespace qtboxes
