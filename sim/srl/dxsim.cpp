// Voice-library open and close over the simulated board's devices, and the
// status queries a scenario sets.
#include <map>
#include <mutex>

#include "sim/board_scenario.h"
#include "sim/voice_scenario.h"
#include "vendor/voice.h"

namespace {
// Opens and closes voice devices through the shared device table and answers three status queries
// from a map keyed by handle. Setting a status replaces all three values at once, and a handle
// with none set reads as zeros.
struct Status {
  long termmsk = 0, cpterm = 0, cperror = 0;
};
std::mutex g_lock;
std::map<long, Status> g_status;

Status StatusOf(long dev) {
  std::lock_guard guard(g_lock);
  auto it = g_status.find(dev);
  // Returned by value, so the caller picks its field after the lock is released.
  return it == g_status.end() ? Status{} : it->second;
}
}  // namespace

extern "C" {
int dx_open(const char* name, int) { return static_cast<int>(simsrl_open_device(name)); }
int dx_close(int dev) { return simsrl_close_device(dev); }
long ATDX_TERMMSK(int dev) { return StatusOf(dev).termmsk; }
long ATDX_CPTERM(int dev) { return StatusOf(dev).cpterm; }
long ATDX_CPERROR(int dev) { return StatusOf(dev).cperror; }
void simdx_set_status(long dev, long termmsk, long cpterm, long cperror) {
  std::lock_guard guard(g_lock);
  g_status[dev] = {termmsk, cpterm, cperror};
}
}
