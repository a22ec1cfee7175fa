// The ALSA back end lives in a library of its own (libvelimalsa), loaded on
// the first use of a sound card, so processes that never play to one do not
// map the sound library. Its one export gives this table.
#pragma once
#include <string>

#include "wavebackend.h"

struct WaveAlsaApi {
  CWaveBackend* (*make)();   // the caller owns the back end
  UINT (*device_count)();
  bool (*device_name)(UINT id, std::string* name);
};

extern "C" const WaveAlsaApi* VelimWaveAlsaApi();
constexpr const char* kWaveAlsaLibrary = "velimalsa.dll";
constexpr const char* kWaveAlsaExport = "VelimWaveAlsaApi";
