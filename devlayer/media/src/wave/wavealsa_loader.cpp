// The ALSA back end through libvelimalsa, loaded by name on the first use.
#include "platform/dynlib.h"
#include "wavealsa_api.h"

namespace {

// Loads the sound library's table once per process and sends the ALSA requests through it. A
// failed load is remembered too and not tried again: the device count is then 0, names are not
// found, and making a back end gives null with the reason.
const WaveAlsaApi* Api() {
  static const WaveAlsaApi* api = LoadTable<WaveAlsaApi>(kWaveAlsaLibrary, kWaveAlsaExport);
  return api;
}

}  // namespace

std::unique_ptr<CWaveBackend> MakeWaveAlsaBackend(std::string* detail) {
  if (const WaveAlsaApi* api = Api()) return std::unique_ptr<CWaveBackend>(api->make());
  *detail = "no sound card: the sound library " + plat::ModuleFileName(kWaveAlsaLibrary) + " cannot be loaded";
  return nullptr;
}

UINT AlsaDeviceCount() {
  const WaveAlsaApi* api = Api();
  return api ? api->device_count() : 0;
}

bool AlsaDeviceName(UINT id, std::string* name) {
  const WaveAlsaApi* api = Api();
  return api && api->device_name(id, name);
}
