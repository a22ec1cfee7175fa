// The stand-alone host plus script builtins the tests need before their
// modules exist: sleep sleeps for the given tenths of a second, and
// DMX_route(1, 2, 3, 4) makes the process crash (for the crash report); the
// crash is installed by a start step after the digital boards' module, whose
// DMX_route serves any other arguments. QEL_TEST_SERVICE=1 runs
// the engine as the service host does.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/host_start.h"
#include "engine/task.h"
#include "platform/text.h"

namespace {

void sleep_tenths() { task_sleep(g_cur_task, static_cast<std::uint32_t>(bi_int(0, 0)), nullptr); }

constexpr const char* kCrashStep = "BiFxOnPymStart";
bool (*g_crash_step)() = nullptr;
BuiltinHandler g_route = nullptr;

void crash_or_route() {
  bool crashing = g_call.argc == 4;
  for (int i = 0; i < g_call.argc; ++i) crashing = crashing && bi_int(i, 0) == i + 1;
  if (crashing) std::raise(SIGSEGV);
  if (g_route) g_route();
}

bool crash_step() {
  g_route = bi_handler(static_cast<int>(Builtin::DMX_route));
  bi_register(Builtin::DMX_route, crash_or_route);
  return !g_crash_step || g_crash_step();
}

// The step keeps its own work and installs the crash after it.
void install_crash_after_modules() {
  std::size_t n = 0;
  const EngineModule* modules = engine_modules(&n);
  for (std::size_t i = 0; i < n; ++i)
    if (std::strcmp(modules[i].name, kCrashStep) == 0) g_crash_step = modules[i].start;
  bind_engine_start(kCrashStep, crash_step);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  bi_register(Builtin::sleep, sleep_tenths);
  install_crash_after_modules();
  PymStartParams* params = start_params_from_args(argc, argv);
  const char* service = std::getenv("QEL_TEST_SERVICE");
  params->serviceFlag = service && std::strcmp(service, "1") == 0;
  PymDllStart(params);
}
