/*
 * Takes an audio provider from loading to release. Open resolves its entry, checks the format,
 * hands over its settings and starts the service thread; Play and Listen then block their caller
 * while they move audio in small polled pieces. The end of playback arrives through a callback
 * that raises a flag Play waits for, so events have to be serviced meanwhile. The destructor ends
 * the thread before it gives the provider back.
 */
#include "provider_link.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "endpointer.h"
#include "platform/dynlib.h"
#include "speechsim.h"

namespace rcsim {

namespace {

constexpr AudioFormat kMulaw8k{8000, 8, AUDIO_ENCODING_MULAW};
constexpr int kWritePiece = 1600;  // 200 ms
constexpr int kReadPiece = 800;
constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr auto kServicePeriod = std::chrono::milliseconds(10);

std::string Setting(const NuanceConfig& config, const char* name) {
  auto it = config.values.find(name);
  return it == config.values.end() ? std::string() : it->second;
}

bool SupportsMulaw(AudioProviderInfo* provider) {
  int count = 0;
  const AudioFormat* formats = provider->GetSupportedFormats(&count);
  for (int i = 0; formats && i < count; ++i)
    if (formats[i].samplesPerSecond == kMulaw8k.samplesPerSecond && formats[i].bitsPerSample == 8 &&
        formats[i].encoding == AUDIO_ENCODING_MULAW)
      return true;
  return false;
}

}  // namespace

std::unique_ptr<ProviderLink> ProviderLink::Open(const NuanceConfig& config, std::string* why) {
  const std::string name = Setting(config, "audio.Provider");
  AudioProviderLoadMethods entry = nullptr;
  BindProc(LoadLibrary(("ap" + name).c_str()), (name + "LoadMethods").c_str(), entry);
  // The comma operator stores the reason and then returns null, as in the refusals below. Those
  // leave through the link's destructor, which releases a provider already obtained.
  if (!entry) return *why = "no provider library ap" + name, nullptr;
  std::unique_ptr<ProviderLink> link(new ProviderLink);
  link->m_prefix = "audio." + name + ".";
  link->m_channel = Setting(config, "audio.Device");
  if (entry(&link->m_provider, name.c_str()) != NUANCE_OK || !link->m_provider)
    return *why = "the provider " + name + " was refused", nullptr;
  if (!SupportsMulaw(link->m_provider)) return *why = "the provider takes no mu-law", nullptr;
  // The provider's own entries of the configuration go to its Open.
  std::vector<AudioProviderParameter> parameters;
  // For a provider named X this picks the keys starting with "audio.X.". The entries point into
  // the configuration's own strings, so they are good only while it lives unchanged.
  for (const auto& [key, value] : config.values)
    if (key.compare(0, link->m_prefix.size(), link->m_prefix) == 0) parameters.push_back({key.c_str(), value.c_str()});
  parameters.push_back({nullptr, nullptr});
  const NuanceStatus opened = link->m_provider->Open(link->m_channel.c_str(), &kMulaw8k, parameters.data(), 0);
  if (opened != NUANCE_OK) return *why = "the provider's Open gave " + std::to_string(opened), nullptr;
  link->m_provider->SetPlaybackDoneCallback(&OnPlayDone, link.get());
  link->m_provider->SetDigitCallback(&OnDigits, link.get());
  // Started last, when the provider is open and its callbacks are set. The raw pointer stays good
  // when the unique_ptr passes to the caller, as the object itself does not move.
  link->m_service = std::thread([l = link.get()] { l->Service(); });
  return link;
}

ProviderLink::~ProviderLink() {
  // The thread uses m_provider, so it must be stopped and joined before the release; a link
  // refused in Open has no thread to join.
  m_stop = true;
  if (m_service.joinable()) m_service.join();
  if (m_provider) m_provider->release(m_provider);
}

void ProviderLink::Service() {
  while (!m_stop) {
    if (!speechsim::Scripted("ServiceEvents")) m_provider->ServiceEvents();
    std::this_thread::sleep_for(kServicePeriod);
  }
}

void ProviderLink::OnPlayDone(void* self, int) { static_cast<ProviderLink*>(self)->m_playDone = true; }

void ProviderLink::OnDigits(void* self, const char* digits) {
  speechsim::HearDigits(static_cast<ProviderLink*>(self)->m_channel, digits);
}

bool ProviderLink::Play(const std::vector<std::string>& files, const std::atomic<bool>& abort) {
  std::string audio;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    audio.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int first = 0, second = 0, played = 0;
  // Cleared before playback starts, so an earlier playback's end cannot finish the wait below and
  // a quick end of this one is not wiped out.
  m_playDone = false;
  if (m_provider->StartPlayback(&first, &second) != NUANCE_OK) return false;
  for (std::size_t at = 0; at < audio.size() && !abort;) {
    int accepted = 0;
    const int n = static_cast<int>(std::min<std::size_t>(kWritePiece, audio.size() - at));
    if (m_provider->WritePlayback(audio.data() + at, n, 0, &accepted) != NUANCE_OK) break;
    // With 1000 of 1600 bytes accepted, the next piece starts 1000 further on, after a pause of 5
    // ms.
    at += static_cast<std::size_t>(accepted);
    if (accepted < n) std::this_thread::sleep_for(kPoll);
  }
  if (abort || m_provider->EndPlayback() != NUANCE_OK) return m_provider->StopPlayback(&played), false;
  while (!m_playDone && !abort) std::this_thread::sleep_for(kPoll);
  if (abort) m_provider->StopPlayback(&played);
  return m_playDone;
}

bool ProviderLink::Listen(int timeoutMs, const std::atomic<bool>& abort) {
  int first = 0, second = 0;
  if (m_provider->StartRecording(&first, &second) != NUANCE_OK) return false;
  speechsim::Endpointer::Settings settings;
  settings.timeoutMs = timeoutMs;
  speechsim::Endpointer ears(speechsim::Coding::MuLaw, settings);
  std::vector<uint8_t> kept;
  char buffer[kReadPiece];
  while (!abort && (ears.state() == speechsim::Endpointer::Looking || ears.state() == speechsim::Endpointer::InSpeech)) {
    int count = 0;
    if (m_provider->ReadRecording(buffer, sizeof buffer, &count, 0) != NUANCE_OK) break;
    if (count == 0) {
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    speechsim::Hear(m_channel, buffer, static_cast<std::size_t>(count));
    ears.Feed(reinterpret_cast<const uint8_t*>(buffer), static_cast<std::size_t>(count), &kept);
  }
  m_provider->StopRecording();
  // Another state, such as InSpeech when an abort or a failed read ended the loop, counts as not
  // heard.
  return ears.state() == speechsim::Endpointer::Ended || ears.state() == speechsim::Endpointer::TooLong;
}

void ProviderLink::Forward(const std::string& name, const std::string& value) {
  // The full name is passed on, prefix included, just as Open hands over its keys.
  if (name.compare(0, m_prefix.size(), m_prefix) == 0) m_provider->SetParameter(name.c_str(), value.c_str());
}

}  // namespace rcsim
