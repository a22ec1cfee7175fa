// engine <settings.pym> [program.kx ...]: runs the engine on this thread.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/host_start.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "platform/process.h"

namespace {

bool is_file(const char* path) {
  // With an error code the lookup does not throw; a missing or unreadable path gives false.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The engine says itself that a settings file is missing; this says what one is.
void explain_missing_settings(const char* path) {
  std::fprintf(stderr,
               "engine: there is no settings file %s. It is an INI file; [AutoStart] KXProgram1=name.kx "
               "names the compiled program to run (see the README's quick start).\n",
               path);
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: engine <settings.pym> [program.kx ...]\n"
                 "Runs the programs the settings file's [AutoStart] names, and those given here, each as a\n"
                 "task, until none is left; the log, QEL.log, is written in the current folder.\n");
    return 1;
  }
  // Loaded at run time, so a missing library leads to the message below instead of keeping this
  // program from starting.
  HMODULE lib = LoadLibrary("engine.dll");
  // A missing library and a missing entry point both leave start null and share one message.
  auto start = lib ? reinterpret_cast<PymDllStartFn>(GetProcAddress(lib, "PymDllStart")) : nullptr;
  if (!start) {
    std::fprintf(stderr,
                 "engine: cannot load the engine library (%s); it is looked for in $QEL_LIBPATH, then in "
                 "lib/qel beside this program's folder: build it, or set QEL_LIBPATH\n",
                 plat::ModuleFileName("engine.dll").c_str());
    return 1;
  }
  // Only a hint: the start goes ahead without the file, and the engine reports the error itself.
  if (!is_file(argv[1])) explain_missing_settings(argv[1]);
  // Once start returns, main ends without a return statement, so the exit status is 0.
  start(start_params_from_args(argc, argv));
}
