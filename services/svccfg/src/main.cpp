// svccfg: installs, removes, starts, stops and queries the runtime service,
// shows its control panel, and is the service itself (--runservice).
//   svccfg [-panel] | -install | -remove | -start | -stop | -status | -level
// -level ends with 1 while the service runs, else 0.
#include "command_line.h"
#include "panel_dialog.h"
#include "platform/process.h"
#include "platform/service.h"
#include "qt_boxes.h"
#include "runtime_host.h"
#include "service_control.h"
#include "service_trace.h"
#include "window_rules.h"

#include <QApplication>

#include "installation/installation_values.h"

namespace {

int ShowPanel(int argc, char** argv) {
  QApplication app(argc, argv);
  qtboxes::InstallQtMessageBoxes();
  qtwindows::InstallWindowRules();
  qelinstall::SetInstallationRoot(qelinstall::RunningProgramRoot());
  PanelDialog panel;
  panel.exec();
  return 0;
}

// A failure is shown, and the exit code tells a script that ran it.
int Check(bool ok, const char* failure) {
  if (!ok) ReportError(failure, Win32ErrorText().c_str());
  return ok ? 0 : 1;
}

int IsRunning() {
  DWORD state = 0;
  return svc::QueryRunState(&state) && state == SERVICE_RUNNING ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  plat::ServiceForegroundSwitch(&argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  ServiceTrace("WinMain(lpszCmdLine=\"%s\")\n", plat::JoinCommandLine(args).c_str());
  switch (ParseSvcCommandLine(args)) {
    case SvcAction::Panel: return ShowPanel(argc, argv);
    case SvcAction::Install: return Check(svc::InstallService(), "Error installing service, %s");
    case SvcAction::Remove: return Check(svc::RemoveService(), "Error removing service, %s");
    case SvcAction::Start: return Check(svc::StartRuntimeService(), "Error starting service, %s");
    case SvcAction::Stop: return Check(svc::StopRuntimeService(), "Error stopping service, %s");
    case SvcAction::Status: svc::ShowStatus(); break;
    case SvcAction::Level: return IsRunning();
    case SvcAction::RunService:
      svc::InstallServiceMessageHook();
      svc::RunAsService();
      break;
  }
  return 0;
}
