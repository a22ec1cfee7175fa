// The simulated SpeechPearl voice-activity detector: finds the caller's speech
// in the audio a channel analyses by its energy, tells the channel's callback
// when speech is there, ends, runs too long or never comes, and hands the
// speech back to be read. The callback runs on the analysing thread.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "endpointer.h"
#include "speech/speechpearl.h"
#include "speechsim.h"

namespace {

constexpr char kVersion[] = "VADQ 2.0 (simulated)";

// The channel parameters by name, with the settings field each stands for.
struct Parameter {
  const char* name;
  uint32_t DS_VADQ_CHANNEL_SETTINGS::*field;
};
// The one list that both setting and getting a parameter go through: a new row is enough to make a
// further uint32_t field reachable by name.
constexpr Parameter kParameters[] = {
    {"LeadingSilence", &DS_VADQ_CHANNEL_SETTINGS::nLeadingSilence},
    {"MaxSpeech", &DS_VADQ_CHANNEL_SETTINGS::nMaxSpeech},
    {"TrailingSilence", &DS_VADQ_CHANNEL_SETTINGS::nTrailingSilence},
    {"BufferSize", &DS_VADQ_CHANNEL_SETTINGS::nBufferSize},
};

// The name must match exactly, in upper and lower case too. strcmp can't take null, so callers
// check the name first.
const Parameter* ParameterNamed(const char* name) {
  for (const Parameter& p : kParameters)
    if (std::strcmp(p.name, name) == 0) return &p;
  return nullptr;
}

// The values are given by position, so their order must follow the fields of the struct. A channel
// opened without settings starts from these, with mu-law audio.
constexpr DS_VADQ_CHANNEL_SETTINGS kDefaults{sizeof(DS_VADQ_CHANNEL_SETTINGS), DS_VADQ_MULAW, 16384, 700, 20000, 800,
                                             80, 0};

// Opening creates the entry, and start gives it an endpointer; started is true only while that
// endpointer takes audio. The search may end while speech is still waiting, so the kept bytes
// outlive it until they are read, or a new start or a reset drops them.
struct Channel {
  uint32_t detector = 0;
  DS_VADQ_CB callback = nullptr;
  DS_VADQ_CHANNEL_SETTINGS settings = kDefaults;
  bool started = false;
  std::unique_ptr<speechsim::Endpointer> endpointer;
  std::vector<uint8_t> speech;  // kept and not yet read
};

// The lock guards all the members. Detectors and channels draw from one counter, so the first
// detector gets 1 and a channel opened on it 2, and the two kinds don't share numbers.
struct Registry {
  std::mutex lock;
  uint32_t next = 0;
  std::map<uint32_t, uint32_t> detectors;  // handle -> trace flag
  std::map<uint32_t, Channel> channels;
};

Registry& The() {
  static Registry registry;
  return registry;
}

// Call it with the registry's lock held and use the pointer only under that lock, since another
// thread may close the channel as soon as it is free.
Channel* ChannelOf(uint32_t handle) {
  auto it = The().channels.find(handle);
  return it == The().channels.end() ? nullptr : &it->second;
}

speechsim::Endpointer::Settings EndpointerSettings(const DS_VADQ_CHANNEL_SETTINGS& s) {
  speechsim::Endpointer::Settings e;
  // The leading silence is counted in units of ten milliseconds, unlike the two times below, which
  // are passed on as they stand: 700 here becomes a timeout of 7000 ms.
  e.timeoutMs = static_cast<int>(s.nLeadingSilence) * 10;
  e.maxSpeechMs = static_cast<int>(s.nMaxSpeech);
  e.trailingMs = static_cast<int>(s.nTrailingSilence);
  return e;
}

// The events a change of the endpointer's state gives: speech that began and
// ended in the same audio tells both.
std::vector<int32_t> EventsOf(speechsim::Endpointer::State before, speechsim::Endpointer::State now) {
  using E = speechsim::Endpointer;
  std::vector<int32_t> events;
  if (now == before) return events;
  // Leaving Looking means speech was found, unless the search timed out. Looking to Ended
  // therefore gives data ready and then end of sentence, InSpeech to Ended only the second, and
  // Looking to TimedOut only nothing recorded.
  if (before == E::Looking && now != E::TimedOut) events.push_back(DS_VADQ_EVENT_DATA_READY);
  if (now == E::Ended) events.push_back(DS_VADQ_EVENT_END_OF_SENTENCE);
  if (now == E::TooLong) events.push_back(DS_VADQ_EVENT_TOO_LONG);
  if (now == E::TimedOut) events.push_back(DS_VADQ_EVENT_NOTHING_RECORDED);
  return events;
}

}  // namespace

extern "C" {

DS_RESULT DS_VADQ_getVersion(unsigned char* buffer, uint32_t nSize) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!buffer) return DS_VADQ_ERROR;
  // sizeof counts the terminating zero, so the 20 characters need a buffer of at least 21 bytes.
  if (nSize < sizeof kVersion) return DS_VADQ_ERROR;
  std::memcpy(buffer, kVersion, sizeof kVersion);
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_create(const char*, uint32_t* phDetector) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!phDetector) return DS_VADQ_ERROR;
  std::lock_guard guard(The().lock);
  *phDetector = ++The().next;
  The().detectors[*phDetector] = 0;
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_destroy(uint32_t hDetector) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  if (!The().detectors.erase(hDetector)) return DS_VADQ_INVALID_HANDLE;
  // The detector's channels go with it under the same lock, so no channel is left whose detector
  // is gone.
  std::erase_if(The().channels, [&](const auto& c) { return c.second.detector == hDetector; });
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_setTraceFlag(uint32_t hDetector, uint32_t ulFlag) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  auto it = The().detectors.find(hDetector);
  if (it == The().detectors.end()) return DS_VADQ_INVALID_HANDLE;
  it->second = ulFlag;
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_getTraceFlag(uint32_t hDetector, uint32_t* pulFlag) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!pulFlag) return DS_VADQ_ERROR;
  std::lock_guard guard(The().lock);
  auto it = The().detectors.find(hDetector);
  if (it == The().detectors.end()) return DS_VADQ_INVALID_HANDLE;
  *pulFlag = it->second;
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_open(uint32_t hDetector, uint32_t, uint32_t* phChannel, DS_VADQ_CB pfnCallback,
                       const DS_VADQ_CHANNEL_SETTINGS* pSettings) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!phChannel) return DS_VADQ_ERROR;
  // The coding is checked here because start takes whatever isn't A-law to be mu-law. Null
  // settings skip the check and keep the defaults.
  if (pSettings && pSettings->nCoding != DS_VADQ_ALAW && pSettings->nCoding != DS_VADQ_MULAW) return DS_VADQ_ERROR;
  std::lock_guard guard(The().lock);
  if (!The().detectors.count(hDetector)) return DS_VADQ_INVALID_HANDLE;
  *phChannel = ++The().next;
  Channel& c = The().channels[*phChannel];
  c.detector = hDetector;
  c.callback = pfnCallback;
  if (pSettings) c.settings = *pSettings;
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_close(uint32_t hChannel) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  return The().channels.erase(hChannel) ? DS_VADQ_OK : DS_VADQ_INVALID_HANDLE;
}

DS_RESULT DS_VADQ_start(uint32_t hChannel) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  Channel* c = ChannelOf(hChannel);
  if (!c) return DS_VADQ_INVALID_HANDLE;
  // A running channel can't be started again, which would throw away its search and unread speech.
  // It has to stop first, by itself or by a call.
  if (c->started) return DS_VADQ_ERROR;
  const auto coding = c->settings.nCoding == DS_VADQ_ALAW ? speechsim::Coding::ALaw : speechsim::Coding::MuLaw;
  // Each start makes a new endpointer from the settings of that moment, so a parameter changed
  // while the channel runs counts only from the next start.
  c->endpointer = std::make_unique<speechsim::Endpointer>(coding, EndpointerSettings(c->settings));
  c->speech.clear();
  c->started = true;
  return DS_VADQ_OK;
}

// Speech found so far stays readable after a stop, where a reset drops it. Stopping a channel that
// isn't running is no error.
DS_RESULT DS_VADQ_stop(uint32_t hChannel) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  Channel* c = ChannelOf(hChannel);
  if (!c) return DS_VADQ_INVALID_HANDLE;
  c->started = false;
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_reset(uint32_t hChannel) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  std::lock_guard guard(The().lock);
  Channel* c = ChannelOf(hChannel);
  if (!c) return DS_VADQ_INVALID_HANDLE;
  c->started = false;
  c->endpointer.reset();
  c->speech.clear();
  return DS_VADQ_OK;
}

// A channel stops by itself once its search has ended, whichever way.
DS_RESULT DS_VADQ_analyze(uint32_t hChannel, const unsigned char* buffer, uint32_t nLength) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (nLength && !buffer) return DS_VADQ_ERROR;
  // What the callback needs is copied out so that it runs after the lock is released. It may then
  // read the speech or close the channel from inside; with the lock held, such a call would wait
  // for its own thread.
  DS_VADQ_CB callback;
  uintptr_t userData;
  std::vector<int32_t> events;
  {
    std::lock_guard guard(The().lock);
    Channel* c = ChannelOf(hChannel);
    if (!c) return DS_VADQ_INVALID_HANDLE;
    if (!c->started) return DS_VADQ_ERROR;
    // The state must be read before Feed changes it, since the events come from comparing the two.
    const auto before = c->endpointer->state();
    const auto now = c->endpointer->Feed(buffer, nLength, &c->speech);
    // After a search has ended, further audio gives DS_VADQ_ERROR until the next start, while the
    // speech can still be fetched.
    if (now != speechsim::Endpointer::Looking && now != speechsim::Endpointer::InSpeech) c->started = false;
    events = EventsOf(before, now);
    callback = c->callback;
    userData = c->settings.ulUserData;
  }
  for (int32_t event : events)
    if (callback) callback(hChannel, event, userData);
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_getAudioData(uint32_t hChannel, unsigned char* buffer, uint32_t* pnLength) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!pnLength || (*pnLength && !buffer)) return DS_VADQ_ERROR;
  std::lock_guard guard(The().lock);
  Channel* c = ChannelOf(hChannel);
  if (!c) return DS_VADQ_INVALID_HANDLE;
  if (c->speech.empty()) {
    *pnLength = 0;
    return DS_VADQ_NO_DATA;
  }
  // Gives as much as fits and keeps the rest for the next call: with 500 bytes waiting and room
  // for 160, it copies 160 and leaves 340. A length of 0 while speech waits gives DS_VADQ_OK and 0
  // bytes, not DS_VADQ_NO_DATA.
  const uint32_t n = std::min<uint32_t>(*pnLength, static_cast<uint32_t>(c->speech.size()));
  std::copy_n(c->speech.begin(), n, buffer);
  c->speech.erase(c->speech.begin(), c->speech.begin() + n);
  *pnLength = n;
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_setChannelParam(uint32_t hChannel, const DS_VADQ_PARAM* pParam) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  // The fields are unsigned, so a negative value would turn into a huge one; it is refused before
  // the handle is looked at.
  if (!pParam || !pParam->szName || pParam->nValue < 0) return DS_VADQ_ERROR;
  std::lock_guard guard(The().lock);
  Channel* c = ChannelOf(hChannel);
  if (!c) return DS_VADQ_INVALID_HANDLE;
  const Parameter* p = ParameterNamed(pParam->szName);
  if (!p) return DS_VADQ_ERROR;
  c->settings.*p->field = static_cast<uint32_t>(pParam->nValue);
  return DS_VADQ_OK;
}

DS_RESULT DS_VADQ_getChannelParam(uint32_t hChannel, DS_VADQ_PARAM* pParam) {
  SPEECHSIM_SCRIPTED(DS_RESULT);
  if (!pParam || !pParam->szName) return DS_VADQ_ERROR;
  std::lock_guard guard(The().lock);
  Channel* c = ChannelOf(hChannel);
  if (!c) return DS_VADQ_INVALID_HANDLE;
  const Parameter* p = ParameterNamed(pParam->szName);
  if (!p) return DS_VADQ_ERROR;
  pParam->nType = 1;
  pParam->nValue = static_cast<int32_t>(c->settings.*p->field);
  return DS_VADQ_OK;
}
}
