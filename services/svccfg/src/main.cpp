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

#include <QApplication>

#include "installation/installation_values.h"

namespace {

int ShowPanel(int argc, char** argv) {
  QApplication app(argc, argv);
  qtboxes::InstallQtMessageBoxes();
  qelinstall::SetInstallationRoot(qelinstall::RunningProgramRoot());
  PanelDialog panel;
  panel.exec();
  return 0;
}

void Check(bool ok, const char* failure) {
  if (!ok) ReportError(failure, Win32ErrorText().c_str());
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
    case SvcAction::Install: Check(svc::InstallService(), "Error installing service, %s"); break;
    case SvcAction::Remove: Check(svc::RemoveService(), "Error removing service, %s"); break;
    case SvcAction::Start: Check(svc::StartRuntimeService(), "Error starting service, %s"); break;
    case SvcAction::Stop: Check(svc::StopRuntimeService(), "Error stopping service, %s"); break;
    case SvcAction::Status: svc::ShowStatus(); break;
    case SvcAction::Level: return IsRunning();
    case SvcAction::RunService:
      svc::InstallServiceMessageHook();
      svc::RunAsService();
      break;
  }
  return 0;
}
