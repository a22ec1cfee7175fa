/*
 * Looks at the arguments from index 1 on and lets the first recognised switch decide, skipping
 * other tokens: "-x /u -R" gives Unregister.
 */
#include "server_switches.h"

#include <strings.h>

namespace debugsvr {

Action ParseSwitches(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] != '-' && a[0] != '/') continue;
    const char* word = a + 1;
    if (strcasecmp(word, "RegServer") == 0 || strcasecmp(word, "R") == 0) return Action::Register;
    if (strcasecmp(word, "UnregServer") == 0 || strcasecmp(word, "U") == 0) return Action::Unregister;
  }
  return Action::Serve;
}

}  // namespace debugsvr
