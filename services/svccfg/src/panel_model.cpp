/*
 * Maps the service's install and run state to what the panel shows, and carries out its actions
 * through the svc functions. Refresh queries the manager and stores a new view; the actions leave
 * the view alone, so a caller must refresh after them.
 */
#include "panel_model.h"

#include "platform/debug.h"
#include "platform/service.h"
#include "service_control.h"
#include "service_names.h"
#include "service_trace.h"

PanelView PanelViewFor(bool installed, DWORD state) {
  PanelView v;
  v.installText = installed ? "Installed" : "Not installed";
  // The state is ignored here, so callers may pass 0; the run text stays empty.
  if (!installed) {
    v.install = true;
    return v;
  }
  v.runText = ServiceStateToStr(state);
  if (state == SERVICE_RUNNING) {
    v.stop = v.show = true;
    v.icon = PanelIcon::Running;
  } else if (state == SERVICE_STOPPED) {
    // Install stays available because InstallService updates the configuration of a service that
    // already exists.
    v.install = v.remove = v.start = true;
    v.icon = PanelIcon::Stopped;
  } else {
    // Pending and paused states: everything but Start is offered.
    v.install = v.remove = v.stop = v.show = true;
  }
  return v;
}

bool ServicePanel::Refresh() {
  bool installed = false;
  DWORD state = 0;
  if (!svc::QueryInstallState(&installed)) {
    ReportError("Failed to get service install state, %s", Win32ErrorText().c_str());
    return false;
  }
  // Asked only of an installed service, since opening a missing one would count as a failure.
  if (installed && !svc::QueryRunState(&state)) {
    ReportError("Failed to get service run state, %s", Win32ErrorText().c_str());
    return false;
  }
  // Reached only when the queries succeeded, so a failure keeps the previous view.
  view_ = PanelViewFor(installed, state);
  return true;
}

void ServicePanel::Install() {
  if (!svc::InstallService()) ReportError("Error installing service (see service log file)");
}

void ServicePanel::Remove() {
  if (!svc::RemoveService()) ReportError("Error removing service (see service log file)");
}

void ServicePanel::Start() {
  if (!svc::StartRuntimeService()) ReportError("Error starting service (see service log file)");
}

bool ServicePanel::ConfirmStop() {
  return MessageBox(0, "Stop QEL Service, are you sure?", svc::kCaption, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

// The panel does not wait for the stop: its refreshes show it coming.
void ServicePanel::Stop() {
  if (!svc::ControlRuntimeService(SERVICE_CONTROL_STOP)) ReportError("Error stopping service (see service log file)");
}

void ServicePanel::Show() {
  if (!svc::ControlRuntimeService(svc::kShowControl)) ReportError("Error controlling service (see service log file)");
}
