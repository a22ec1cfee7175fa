/*
 * Runs the windowed phone. RunPhoneDialog sets up the Qt application and the installation root,
 * then passes RunPhone a maker for the control. RunPhone builds the dialog first, because the
 * maker needs it to receive the control's events, then attaches the control and stays in exec
 * until the dialog closes.
 */
#include "phone_app.h"

#include <QApplication>

#include "com/classreg.h"
#include "installation/installation_values.h"
#include "message_pump.h"
#include "phone_dialog.h"
#include "phone_texts.h"
#include "platform/debug.h"
#include "qt_boxes.h"
#include "simback/qt_cpa_dialog.h"
#include "simback_ctl.h"
#include "window_rules.h"

namespace {
void StartError(const std::string& text) { qtboxes::Box(text, kPhoneCaption, MB_OK | MB_ICONERROR); }
}  // namespace

int RunPhoneDialog(int argc, char** argv) {
  QApplication app(argc, argv);
  qtboxes::InstallQtMessageBoxes();
  qtwindows::InstallWindowRules();
  qelinstall::SetInstallationRoot(qelinstall::RunningProgramRoot());
  return RunPhone([](PhoneEvents& events) { return CSimBackCtl::Create(events, nullptr); });
}

int RunPhone(const PhoneControlMaker& make) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    StartError("::CoInitializeEx failed.");
    return 1;
  }
  CPhoneSimDlg dialog;
  if (!dialog.startError().isEmpty()) {
    StartError(dialog.startError().toStdString());
    return 1;
  }
  std::unique_ptr<PhoneControl> control = make(dialog);
  if (!control) {
    StartError(kNoControlText);
    return 1;
  }
  dialog.Attach(control.get());
  simback::InstallQtCpaDialog();
  MessagePump pump;
  dialog.exec();
  // The control works over COM, so it is released while COM is still initialised on this thread.
  control.reset();
  CoUninitialize();
  return 0;
}
