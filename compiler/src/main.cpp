/*
 * Runs the compiler on the arguments after argv[0] and returns its status.
 */
#include "driver.h"
#include "platform/process.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  return qelc::runCompiler(args);
}
