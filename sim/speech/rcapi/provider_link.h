// The client's audio provider, when its configuration names one
// ("audio.Provider"): loaded through the module map from "ap<name>", opened
// on the "audio.Device" channel in mu-law, fed the prompts and read for the
// caller's speech; a thread of its own services the provider's events, and
// the caller's digits it is handed go to the scenario's record.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model.h"
#include "speech/audioprovider.h"

namespace rcsim {

class ProviderLink {
 public:
  // Null, with the reason in *why, when the provider cannot be had.
  static std::unique_ptr<ProviderLink> Open(const NuanceConfig& config, std::string* why);
  ~ProviderLink();

  // Plays the prompt files to the end; false when aborted or refused.
  bool Play(const std::vector<std::string>& files, const std::atomic<bool>& abort);
  // Reads the caller's audio until the endpointer ends it; whether speech
  // was heard. What was read goes to the scenario's record of heard audio.
  bool Listen(int timeoutMs, const std::atomic<bool>& abort);
  // Entries "audio.<provider>.*" go to the provider; others are not its.
  void Forward(const std::string& name, const std::string& value);

 private:
  ProviderLink() = default;
  void Service();
  static void OnPlayDone(void* self, int status);
  static void OnDigits(void* self, const char* digits);

  std::string m_prefix;   // "audio.<provider>."
  std::string m_channel;
  AudioProviderInfo* m_provider = nullptr;
  std::atomic<bool> m_playDone{false};
  std::atomic<bool> m_stop{false};
  std::thread m_service;
};

}  // namespace rcsim
