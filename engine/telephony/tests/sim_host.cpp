// sim-engine <settings.pym> [program.kx ...]: the stand-alone host with the
// simulated conference, fax, text-to-speech and recognition devices
// installed and written into the profile (beside what the profile holds)
// before the engine starts. QEL_SIM_DEVICES may give their counts as
// "conf=1 listenconf=0 fax=2 tts=1 vr=1" (any of them, the others default).
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/start.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "velim/profile.h"
#include "velim/simdevices.h"

namespace {

SimDeviceCounts counts_from_environment() {
  SimDeviceCounts counts;
  const char* text = std::getenv("QEL_SIM_DEVICES");
  std::istringstream in(text ? text : "");
  for (std::string item; in >> item;) {
    const auto eq = item.find('=');
    const int n = eq == std::string::npos ? 0 : std::atoi(item.c_str() + eq + 1);
    const std::string name = item.substr(0, eq);
    if (name == "conf") counts.conf = n;
    else if (name == "listenconf") counts.listenConf = n;
    else if (name == "fax") counts.fax = n;
    else if (name == "tts") counts.tts = n;
    else if (name == "vr") counts.vr = n;
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sim-engine <settings.pym> [program.kx ...]\n");
    return 1;
  }
  // The device layer reports through its client, the engine library.
  HMODULE lib = LoadLibrary("engine.dll");
  auto start = lib ? reinterpret_cast<PymDllStartFn>(GetProcAddress(lib, "PymDllStart")) : nullptr;
  CTechProfile profile;
  if (!start || !SimDevicesInstall() || !SimDevicesWriteProfile(profile, counts_from_environment()) ||
      !profile.Save()) {
    std::fprintf(stderr, "sim-engine: the engine or the simulated devices could not be set up\n");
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
