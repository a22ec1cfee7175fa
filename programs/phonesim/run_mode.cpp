/*
 * Reduces the way the process was started to three facts and picks console or dialog from them;
 * the choice itself reads nothing but those facts, so it can be made for made-up starts too.
 */
#include "run_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
}  // namespace

PhoneMode ChooseMode(const StartFacts& facts) {
  if (facts.arguments || facts.commandInput || !facts.display) return PhoneMode::Console;
  return PhoneMode::Dialog;
}

StartFacts ReadStartFacts(int argc) {
  struct stat st {};
  const bool input = fstat(STDIN_FILENO, &st) == 0 &&
                     (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode));
  return {argc > 1, input, Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")};
}
