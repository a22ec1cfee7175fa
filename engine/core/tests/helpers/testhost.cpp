// The stand-alone host plus script builtins the tests need before their
// modules exist: sleep sleeps for the given tenths of a second, and
// DMX_route (a switching-matrix builtin, whose module this engine does not
// carry) makes the process crash (for the crash report). QEL_TEST_SERVICE=1 runs
// the engine as the service host does.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/start.h"
#include "engine/task.h"
#include "platform/text.h"

namespace {

void sleep_tenths() { task_sleep(g_cur_task, static_cast<std::uint32_t>(g_call.ints[0]), nullptr); }

void crash() { std::raise(SIGSEGV); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  bi_register(Builtin::sleep, sleep_tenths);
  bi_register(Builtin::DMX_route, crash);
  static std::vector<std::u16string> texts;
  for (int i = 1; i < argc && i < 34; ++i) texts.push_back(plat::Utf8ToU16(argv[i]));
  static PymStartParams params{};
  params.size = sizeof params;
  params.settingsPath = texts[0].c_str();
  const char* service = std::getenv("QEL_TEST_SERVICE");
  params.serviceFlag = service && std::strcmp(service, "1") == 0;
  params.programCount = static_cast<std::uint32_t>(texts.size() - 1);
  for (std::size_t i = 1; i < texts.size(); ++i) params.programs[i - 1] = texts[i].c_str();
  PymDllStart(&params);
}
