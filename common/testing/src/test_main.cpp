/*
 * Runs the linked GoogleTest tests, or exits with 1 when the selection is empty.
 */
#include <gtest/gtest.h>

#include "qeltest/select.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!qel_select_tests(&argc, argv)) return 1;
  return RUN_ALL_TESTS();
}
