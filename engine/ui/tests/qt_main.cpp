// GoogleTest under a Qt application on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <unistd.h>

#include <cstdlib>

#include "qeltest/select.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Fixtures change the working directory: pictures go to the test's own.
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) setenv("QEL_UI_TEST_OUT", cwd, 1);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  if (!qel_select_tests(&argc, argv)) return 1;
  return RUN_ALL_TESTS();
}
