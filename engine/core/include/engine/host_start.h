// The start record a host fills from its command line: the settings file,
// then the programs (as many as the record holds). Record and texts live for
// the whole run, as the engine reads them in place.
#pragma once
#include <string>
#include <vector>

#include "engine/start.h"
#include "platform/text.h"

inline PymStartParams* start_params_from_args(int argc, char** argv) {
  static std::vector<std::u16string> texts;
  for (int i = 1; i < argc && i < 34; ++i) texts.push_back(plat::Utf8ToU16(argv[i]));
  static PymStartParams params{};
  params.size = sizeof params;
  params.settingsPath = texts[0].c_str();
  params.programCount = static_cast<std::uint32_t>(texts.size() - 1);
  for (std::size_t i = 1; i < texts.size(); ++i) params.programs[i - 1] = texts[i].c_str();
  return &params;
}
