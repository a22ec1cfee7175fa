// Choosing the wave back end from Velim.INI [WaveDevice] Backend.
#include "wavebackend.h"

#include <cctype>

#include "inikeys/ini_keys.h"

// Turns the configured name into a back end object. The name is lowered first, so "ALSA" and
// "alsa" choose the same one, and an unknown name gives null with the reason in *detail.
std::string WaveBackendName() {
  std::string name = ini_read(ini_key::WaveDevice_Backend);
  // std::tolower needs a non-negative value, hence the cast to unsigned char.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool IsKnownWaveBackend(const std::string& name) { return name == "alsa" || name == "file"; }

std::unique_ptr<CWaveBackend> MakeWaveBackend(std::string* detail) {
  const std::string name = WaveBackendName();
  if (name == "file") return MakeWaveFileBackend();
  if (name == "alsa") return MakeWaveAlsaBackend(detail);
  *detail = "Wave back end \"" + name + "\" is not supported, [WaveDevice] Backend=alsa or file";
  return nullptr;
}
