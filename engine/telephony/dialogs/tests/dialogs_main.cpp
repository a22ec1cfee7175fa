// The dialog tests run in the environment of DialogsEnv: simulated devices
// and a Qt application on the offscreen platform.
#include <gtest/gtest.h>

#include "dialogs_fixture.h"
#include "qeltest/select.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qel_select_tests(&argc, argv)) return 1;
  ::testing::AddGlobalTestEnvironment(new DialogsEnv);
  return RUN_ALL_TESTS();
}
