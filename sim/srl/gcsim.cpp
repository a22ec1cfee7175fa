// The GlobalCall functions the event pump needs, over the simulated SRL queue.
#include <atomic>

#include "sim/board_scenario.h"
#include "sim/srl_scenario.h"
#include "vendor/gc.h"

// Copies out the current event's meta record, and opens and closes line devices through the shared
// device table. Starting does nothing; stops are counted for a scenario to read.
extern "C" int gc_GetMetaEvent(METAEVENT* meta) {
  const METAEVENT* current = simsrl_current_meta();
  if (!meta || !current) return -1;
  *meta = *current;
  return 0;
}

namespace {
std::atomic<int> g_stops{0};
}

extern "C" {
int gc_OpenEx(long* linedev, const char* name, int, void*) {
  if (!linedev) return -1;
  long dev = simsrl_open_device(name);
  // A failed open leaves the caller's linedev untouched.
  if (dev < 0) return -1;
  *linedev = dev;
  return 0;
}
int gc_Close(long linedev) { return simsrl_close_device(linedev); }
int gc_Start(void*) { return 0; }
int gc_Stop() { return ++g_stops, 0; }
int simgc_stops() { return g_stops.load(); }
}
