// engine <settings.pym> [program.kx ...]: runs the engine on this thread.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/start.h"
#include "platform/dynlib.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: engine <settings.pym> [program.kx ...]\n");
    return 1;
  }
  HMODULE lib = LoadLibrary("engine.dll");
  auto start = lib ? reinterpret_cast<PymDllStartFn>(GetProcAddress(lib, "PymDllStart")) : nullptr;
  if (!start) {
    std::fprintf(stderr, "engine: cannot load the engine library (%s)\n", plat::ModuleFileName("engine.dll").c_str());
    return 1;
  }
  static std::vector<std::u16string> texts;
  for (int i = 1; i < argc && i < 34; ++i) texts.push_back(plat::Utf8ToU16(argv[i]));
  static PymStartParams params{};
  params.size = sizeof params;
  params.settingsPath = texts[0].c_str();
  params.programCount = static_cast<std::uint32_t>(texts.size() - 1);
  for (std::size_t i = 1; i < texts.size(); ++i) params.programs[i - 1] = texts[i].c_str();
  start(&params);
}
