// linecfg [- <database>]: edits a project's line configuration.
#include <QApplication>

#include "installation/installation_values.h"
#include "line_config_app.h"
#include "qt_boxes.h"
#include "window_rules.h"
#include "platform/process.h"

// The message box and window hooks are installed before Run, so they cover its windows.
int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  qtboxes::InstallQtMessageBoxes();
  qtwindows::InstallWindowRules();
  qelinstall::SetInstallationRoot(qelinstall::RunningProgramRoot());
  // Copied after QApplication has removed the options Qt takes for itself; argv[0] is skipped.
  std::vector<std::string> params(argv + 1, argv + argc);
  return linecfg::CLineConfigApp().Run(params);
}
