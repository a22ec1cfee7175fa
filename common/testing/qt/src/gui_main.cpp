// The main of the windowed test programs: GoogleTest under a Qt application,
// on the offscreen platform unless the environment names another (the
// screenshot entries name the X server's).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "qeltest/select.h"
#include "window_rules.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  // The windows follow the rules every program installs for them.
  qtwindows::InstallWindowRules();
  testing::InitGoogleTest(&argc, argv);
  if (!qel_select_tests(&argc, argv)) return 1;
  return RUN_ALL_TESTS();
}
