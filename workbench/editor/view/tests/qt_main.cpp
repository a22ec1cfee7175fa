// GoogleTest under a Qt application (offscreen unless the test's environment
// names a platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "qeltest/select.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  if (!qel_select_tests(&argc, argv)) return 1;
  return RUN_ALL_TESTS();
}
