// cfgtool [<settings file>]: edits a project's runtime settings.
#include <QApplication>

#include "config_window.h"
#include "installation/installation_values.h"
#include "qt_boxes.h"
#include "window_rules.h"
#include "settings/settings.h"
#include "platform/path.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  qtboxes::InstallQtMessageBoxes();
  qtwindows::InstallWindowRules();
  qelinstall::SetInstallationRoot(qelinstall::RunningProgramRoot());
  // The rest of the command line is the file, blanks and all.
  std::string path;
  for (int i = 1; i < argc; ++i) path += (i > 1 ? " " : "") + std::string(argv[i]);
  if (!path.empty()) plat::RemoveStaleTemporaries(plat::DirName(path));   // of saves killed earlier
  {
    cfgtool::CConfigWindow window(nullptr, path);
    window.exec();
  }
  settings_free();
  return 0;
}
