// engined_host <settings.pym> [program.kx ...]: runs the engine's debugging
// build as the stand-alone host runs libengine, with no debugger attached.
#include <cstdio>

#include "engine/host_start.h"
#include "platform/dynlib.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: engined_host <settings.pym> [program.kx ...]\n");
    return 1;
  }
  HMODULE lib = LoadLibrary("engined.dll");
  auto start = lib ? reinterpret_cast<PymDllStartFn>(GetProcAddress(lib, "PymDllStart")) : nullptr;
  if (!start) {
    std::fprintf(stderr, "engined_host: cannot load %s\n", plat::ModuleFileName("engined.dll").c_str());
    return 1;
  }
  start(start_params_from_args(argc, argv));
}
