// speech-engine <settings.pym> [program.kx ...]: the stand-alone host on the
// simulated board with the simulated speech engines. Before the engine
// starts it scans the voice channels and the OSR, SpeechWorks and
// SpeechPearl recognisers into the profile, queues what the caller will say
// (QEL_SPEECH_SAY: one "text|confidence|interpretation" per line) and which
// engine calls fail (QEL_SPEECH_FAIL: one "function|status|count" per line),
// and runs the board's scenario script (QEL_SPEECH_BOARD, simboard's script
// form).
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host_start.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "sim/board.h"
#include "speech/speech_scenario.h"
#include "velim/osrvrscanner.h"
#include "velim/profile.h"
#include "velim/r4dxmediascanner.h"
#include "velim/scanmgr.h"
#include "velim/spvrscanner.h"
#include "velim/swvrscanner.h"

namespace {

bool scan(CTechProfile& profile) {
  static CQuietScanMonitor monitor;
  static CR4DxMediaScanner media;
  static CSwVrScanner speechWorks;
  static CSPVrScanner speechPearl;
  static COsrVrScanner osr;
  for (CTechScanner* s : std::vector<CTechScanner*>{&media, &speechWorks, &speechPearl, &osr})
    if (!CScanMgr::RegisterScanner(*s, monitor)) return false;
  return CScanMgr::Scan(profile, monitor);
}

// The lines of an environment variable, each split into three fields at '|'.
std::vector<std::vector<std::string>> triples(const char* name) {
  const char* text = std::getenv(name);
  std::istringstream in(text ? text : "");
  std::vector<std::vector<std::string>> all;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::vector<std::string> three(3);
    std::getline(fields, three[0], '|');
    std::getline(fields, three[1], '|');
    std::getline(fields, three[2]);
    all.push_back(std::move(three));
  }
  return all;
}

void queue_utterances() {
  for (const auto& say : triples("QEL_SPEECH_SAY"))
    SpeechSimSay("", say[0].c_str(), std::atoi(say[1].c_str()), say[2].c_str());
  for (const auto& fail : triples("QEL_SPEECH_FAIL"))
    SpeechSimFail(fail[0].c_str(), std::atoi(fail[1].c_str()), std::atoi(fail[2].c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: speech-engine <settings.pym> [program.kx ...]\n");
    return 1;
  }
  HMODULE lib = LoadLibrary("engine.dll");
  auto start = lib ? reinterpret_cast<PymDllStartFn>(GetProcAddress(lib, "PymDllStart")) : nullptr;
  CTechProfile profile;
  if (!start || !scan(profile) || !profile.Save()) {
    std::fprintf(stderr, "speech-engine: the engine or the profile could not be set up\n");
    return 1;
  }
  queue_utterances();
  const char* script = std::getenv("QEL_SPEECH_BOARD");
  const std::string refused = simboard::RunScript(script ? script : "");
  if (!refused.empty()) {
    std::fprintf(stderr, "speech-engine: board script refused: %s\n", refused.c_str());
    return 1;
  }
  start(start_params_from_args(argc, argv));
}
