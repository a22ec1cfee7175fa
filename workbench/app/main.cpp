// The workbench program.
#include <QApplication>

#include "program_services.h"
#include "qt_boxes.h"
#include "window_rules.h"
#include "workbench_app.h"
#include "platform/process.h"

// Declaration order matters: locals are destroyed in reverse, so the services go before the
// workbench they refer to, and QApplication goes last. When InitInstance fails, the event loop
// never starts and its exit code is returned.
int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationName("workbench");
  qtboxes::InstallQtMessageBoxes();
  qtwindows::InstallWindowRules();
  std::vector<std::string> args(argv + 1, argv + argc);
  wb::AppOptions options;
  options.shellOpen = true;
  wb::CWorkbenchApp workbench(options);
  wb::CProgramServices services(workbench);
  if (!workbench.InitInstance(args)) return workbench.exitCode();
  return QApplication::exec();
}
