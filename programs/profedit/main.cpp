// profedit: shows and changes the device profile of the working folder.
#include <QApplication>

#include "installation/installation_values.h"
#include "platform/process.h"
#include "prof_edit_app.h"
#include "qt_boxes.h"
#include "window_rules.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  qtboxes::InstallQtMessageBoxes();
  qtwindows::InstallWindowRules();
  qelinstall::SetInstallationRoot(qelinstall::RunningProgramRoot());
  profedit::CProfEditApp profileEditor;
  if (!profileEditor.InitInstance()) return 1;
  return app.exec();
}
