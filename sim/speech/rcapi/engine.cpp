/*
 * Simulates a speech recognition engine that answers requests through notifications rather than
 * return values. Recognition, interpretation and parameter requests become jobs on one worker,
 * while each playback has its own thread, so a prompt can play during a recognition. Acknowledge
 * and Answer build notifications, Send numbers and queues them and fires the trigger, and the
 * dispatcher then calls Deliver, which passes them to the sink. The outbox and the parameters
 * share one mutex; atomics carry the running ids and the abort flags between threads.
 */
#include "engine.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace rcsim {

namespace {

constexpr int kPlaybackBytesPerSecond = 8000;  // mu-law prompts

// A value's parameter type: "Int", "Float" or "String".
const char* TypeOfText(const std::string& value) {
  // Each parser must use up the whole text: "12" is Int, "1.5" stops strtol at the point and
  // becomes Float, and "12ms" or an empty value is String.
  char* end = nullptr;
  std::strtol(value.c_str(), &end, 10);
  if (!value.empty() && !*end) return "Int";
  std::strtod(value.c_str(), &end);
  if (!value.empty() && !*end) return "Float";
  return "String";
}

}  // namespace

SimEngine::SimEngine(const NuanceConfig& config, DispatcherInterface* dispatcher, Notifiable* sink)
    : m_dispatcher(dispatcher), m_sink(sink) {
  for (const auto& [name, value] : config.values) m_parameters[name] = {TypeOfText(value), value};
  if (auto it = config.values.find("audio.Device"); it != config.values.end()) m_channel = it->second;
  m_entry = m_dispatcher->AddEntry(&m_trigger, &SimEngine::Deliver, this, "recognition engine notifications");
  m_worker = std::make_unique<speechsim::Worker>();
  bool ready = m_entry > 0;
  if (ready && config.values.count("audio.Provider")) {
    std::string why;
    m_audio = ProviderLink::Open(config, &why);
    if (!m_audio) std::fprintf(stderr, "recognition client: %s\n", why.c_str());
    ready = m_audio != nullptr;
  }
  // The outcome of construction is a notification too, with id 0 because no request asked for it.
  Answer(NT_INITIALIZATION_COMPLETED, "InitializationCompleted", 0, ready ? NUANCE_OK : NUANCE_ERROR, ready);
}

SimEngine::~SimEngine() {
  // The flags go up first so that a running recognition or playback can end early. The provider
  // link is dropped only after the worker and the player, which both use it.
  m_abortRecognition = m_abortPlayback = true;
  m_worker.reset();
  if (m_player.joinable()) m_player.join();
  m_audio.reset();
  if (m_entry > 0) m_dispatcher->RemoveEntry(m_entry);
}

void SimEngine::Send(std::unique_ptr<SimNotification> n) {
  {
    std::lock_guard guard(m_lock);
    // Numbered under the same lock as the queueing, so the numbers rise in queue order, starting
    // at 1.
    n->number = ++m_sent;
    m_outbox.push_back(std::move(n));
  }
  m_trigger.Trigger();
}

void SimEngine::Deliver(int, void* self) {
  auto* engine = static_cast<SimEngine*>(self);
  std::deque<std::unique_ptr<SimNotification>> ready;
  {
    std::lock_guard guard(engine->m_lock);
    // Taking the whole queue lets the lock go before the sink runs: a sink that makes a new
    // request from Process reaches Send, which locks the same non-recursive mutex. One call may
    // carry several notifications, and a later one may find none.
    ready.swap(engine->m_outbox);
  }
  for (const auto& n : ready) engine->m_sink->Process(*n);
}

void SimEngine::Acknowledge(int requestType, const char* requestName, unsigned id, NuanceStatus status) {
  auto n = std::make_unique<SimNotification>();
  n->type = NT_ACKNOWLEDGMENT;
  n->name = "Acknowledgment";
  n->id = id;
  n->status = status;
  n->success = status == NUANCE_OK;
  n->requestType = requestType;
  n->requestName = requestName;
  Send(std::move(n));
}

void SimEngine::Answer(int type, const char* name, unsigned id, NuanceStatus status, bool success,
                       std::unique_ptr<RecResult> result) {
  auto n = std::make_unique<SimNotification>();
  n->type = type;
  n->name = name;
  n->id = id;
  n->status = status;
  n->success = success;
  n->result = std::move(result);
  Send(std::move(n));
}

NuanceStatus SimEngine::Unsupported(const char* request, unsigned id) {
  Acknowledge(NR_OTHER, request, id, NUANCE_NOT_SUPPORTED);
  return NUANCE_OK;
}

double SimEngine::NumberParameter(const char* name, double otherwise) {
  std::lock_guard guard(m_lock);
  auto it = m_parameters.find(name);
  if (it == m_parameters.end() || it->second.first == "String") return otherwise;
  return std::strtod(it->second.second.c_str(), nullptr);
}

NuanceStatus SimEngine::ResetAudioChannel(unsigned id, const NSessionId&) {
  // Posted to the worker so that the answers come after those of the jobs queued earlier.
  m_worker->Post([this, id] {
    Acknowledge(NR_RESET_AUDIO_CHANNEL, "ResetAudioChannel", id, NUANCE_OK);
    Answer(NT_AUDIO_CHANNEL_RESET, "AudioChannelReset", id, NUANCE_OK, true);
  });
  return NUANCE_OK;
}

// A prompt plays for the time its bytes take, through the audio provider
// when there is one; AbortPlayback cuts it short.
void SimEngine::Play(std::vector<std::string> prompts, unsigned id) {
  if (m_audio) {
    const bool whole = m_audio->Play(prompts, m_abortPlayback);
    // Cleared before the notification goes out, so a sink that starts the next prompt on hearing
    // of it is not refused as busy.
    m_playback = 0;
    Answer(NT_PLAYBACK_STOPPED, "PlaybackStopped", id, NUANCE_OK, whole && !m_abortPlayback);
    return;
  }
  std::uintmax_t bytes = 0;
  for (const std::string& p : prompts) {
    std::error_code error;
    bytes += std::filesystem::file_size(p, error);
  }
  // Multiplied before dividing to keep the fraction of a second: 4000 bytes last 500 ms.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(bytes * 1000 / kPlaybackBytesPerSecond);
  while (!m_abortPlayback && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  m_playback = 0;
  Answer(NT_PLAYBACK_STOPPED, "PlaybackStopped", id, NUANCE_OK, !m_abortPlayback);
}

NuanceStatus SimEngine::PlayPrompts(const char** prompts, unsigned id) {
  std::vector<std::string> files;
  NuanceStatus status = prompts ? NUANCE_OK : NUANCE_NULL_POINTER;
  for (const char** p = prompts; p && *p; ++p) {
    if (!std::filesystem::exists(*p)) status = NUANCE_NOT_FOUND;
    files.emplace_back(*p);
  }
  if (m_playback) status = NUANCE_ERROR;
  Acknowledge(NR_PLAY_PROMPTS, "PlayPrompts", id, status);
  if (status != NUANCE_OK) return NUANCE_OK;
  // The last player may still be sending its notification, and assigning over a joinable
  // std::thread would end the program. Joining before the flag is cleared also lets the old
  // playback report its own abort.
  if (m_player.joinable()) m_player.join();
  m_playback = id;
  m_abortPlayback = false;
  m_player = std::thread([this, files = std::move(files), id]() mutable { Play(std::move(files), id); });
  return NUANCE_OK;
}

NuanceStatus SimEngine::AbortPlayback(int) {
  m_abortPlayback = true;
  return NUANCE_OK;
}

void SimEngine::Conclude(unsigned id, const speechsim::Utterance& utterance) {
  // An empty text stands for silence, so no StartOfSpeech is sent.
  if (utterance.text.empty()) {
    Answer(NT_RECORDING_STOPPED, "RecordingStopped", id, NUANCE_OK, false);
    Answer(NT_RECOGNITION_STOPPED, "RecognitionStopped", id, NUANCE_NO_SPEECH, false, std::make_unique<RecResult>());
    return;
  }
  Answer(NT_START_OF_SPEECH, "StartOfSpeech", id, NUANCE_OK, true);
  Answer(NT_RECORDING_STOPPED, "RecordingStopped", id, NUANCE_OK, false);
  auto result = std::make_unique<RecResult>(ResultOf(utterance));
  // The test is strict: with the default threshold of 1, a confidence of 0 is rejected and 1 is
  // accepted.
  if (utterance.confidence < NumberParameter("rec.ConfidenceRejectionThreshold", 1)) {
    result->type = REC_RESULT_REJECTION;
    result->answers.clear();
    Answer(NT_RECOGNITION_STOPPED, "RecognitionStopped", id, NUANCE_REJECTED, false, std::move(result));
    return;
  }
  // Each notification owns its result, so the first gets a copy and the last takes the original.
  Answer(NT_REC_RESULT, "RecResult", id, NUANCE_OK, true, std::make_unique<RecResult>(*result));
  Answer(NT_RECOGNITION_STOPPED, "RecognitionStopped", id, NUANCE_OK, true, std::move(result));
}

// Waits for the caller's next utterance on the engine's channel, at most
// "client.NoSpeechTimeoutSecs" (7 by default).
// With an audio provider the recogniser first hears the caller out (until
// the end of his speech or the time-out, in the audio's own time); what he
// said is still the scenario's utterance.
void SimEngine::RunRecognition(unsigned id) {
  // The parameter may hold a fraction: 2.5 seconds give 2500 ms.
  const int timeoutMs = static_cast<int>(NumberParameter("client.NoSpeechTimeoutSecs", 7) * 1000);
  if (m_audio) m_audio->Listen(timeoutMs, m_abortRecognition);
  auto utterance = speechsim::Take(m_channel, timeoutMs, &m_abortRecognition);
  m_recognition = 0;
  if (m_abortRecognition) {
    Answer(NT_RECOGNITION_STOPPED, "RecognitionStopped", id, NUANCE_ABORTED, false, std::make_unique<RecResult>());
    return;
  }
  // No utterance within the time-out becomes an empty one, which Conclude reports as
  // NUANCE_NO_SPEECH.
  Conclude(id, utterance.value_or(speechsim::Utterance{"", 0, ""}));
}

NuanceStatus SimEngine::Recognize(const char* grammar, unsigned id, const char* requestName) {
  const NuanceStatus status = !grammar || !*grammar ? NUANCE_NOT_FOUND : m_recognition ? NUANCE_ERROR : NUANCE_OK;
  Acknowledge(NR_RECOGNIZE_UTTERANCE, requestName, id, status);
  if (status != NUANCE_OK) return NUANCE_OK;
  // Set when the job is posted, not when it starts, so a second recognition is refused while this
  // one still waits behind other jobs.
  m_recognition = id;
  m_abortRecognition = false;
  m_worker->Post([this, id] { RunRecognition(id); });
  return NUANCE_OK;
}

NuanceStatus SimEngine::RecognizeUtterance(const char* grammar, unsigned id) {
  return Recognize(grammar, id, "RecognizeUtterance");
}

NuanceStatus SimEngine::StartRecognizing(const char* grammar, unsigned id) {
  return Recognize(grammar, id, "StartRecognizing");
}

NuanceStatus SimEngine::RecognizeHotWord(const char* grammar, unsigned id) {
  return Recognize(grammar, id, "RecognizeHotWord");
}

NuanceStatus SimEngine::StopRecognizing(unsigned id) {
  Acknowledge(NR_ABORT, "StopRecognizing", id, m_recognition ? NUANCE_OK : NUANCE_ERROR);
  // RunRecognition reports the end itself, with NUANCE_ABORTED. A flag raised while nothing runs
  // is cleared by the next Recognize.
  m_abortRecognition = true;
  return NUANCE_OK;
}

// The text read as if it had been heard, at full confidence.
NuanceStatus SimEngine::Interpret(const char* text, const char* grammar, unsigned id) {
  const NuanceStatus status = !text || !grammar || !*grammar ? NUANCE_NULL_POINTER : NUANCE_OK;
  Acknowledge(NR_OTHER, "Interpret", id, status);
  // The utterance is built only when the status is good, since a std::string cannot be made from a
  // null text. An empty text passes the check and ends as no speech.
  if (status == NUANCE_OK) m_worker->Post([this, id, u = speechsim::Utterance{text, 100, ""}] { Conclude(id, u); });
  return NUANCE_OK;
}

NuanceStatus SimEngine::Abort(int) {
  if (m_recognition) m_abortRecognition = true;
  return NUANCE_OK;
}

NuanceStatus SimEngine::Abort(unsigned, bool playbackToo) {
  if (m_recognition) m_abortRecognition = true;
  if (playbackToo) m_abortPlayback = true;
  return NUANCE_OK;
}

NuanceStatus SimEngine::SetValue(const char* name, const std::string& value, const char* type, unsigned id,
                                 int requestType) {
  const bool ok = name && *name;
  // The name is copied because the caller's buffer may be gone when the job runs; ok is carried
  // along because a null name has become an empty one by then.
  m_worker->Post([this, ok, name = std::string(ok ? name : ""), value, type, id, requestType] {
    Acknowledge(requestType, "SetParameter", id, ok ? NUANCE_OK : NUANCE_NULL_POINTER);
    if (!ok) return;
    {
      // Held only for the store: Answer goes through Send, which takes this lock again.
      std::lock_guard guard(m_lock);
      m_parameters[name] = {type, value};
    }
    Answer(NT_PARAMETER_SET, "ParameterSet", id, NUANCE_OK, true);
  });
  return NUANCE_OK;
}

NuanceStatus SimEngine::SetParameter(const char* name, double value, unsigned id) {
  // std::to_string writes six decimals, so 0.45 is stored as "0.450000".
  return SetValue(name, std::to_string(value), "Float", id, NR_SET_PARAMETER);
}

NuanceStatus SimEngine::SetParameter(const char* name, int value, unsigned id) {
  return SetValue(name, std::to_string(value), "Int", id, NR_SET_PARAMETER);
}

NuanceStatus SimEngine::SetParameter(const char* name, const char* value, unsigned id) {
  // A null value is passed on as a null name, which makes SetValue refuse it with
  // NUANCE_NULL_POINTER.
  if (!value) return SetValue(nullptr, "", "String", id, NR_SET_STRING_PARAMETER);
  // The provider's own entries are its business: it reports what it refuses
  // itself, and the client carries on as the request stands.
  if (m_audio && name) m_audio->Forward(name, value);
  return SetValue(name, value, "String", id, NR_SET_STRING_PARAMETER);
}

NuanceStatus SimEngine::GetParameter(const char* name, unsigned id) {
  // Run on the worker so that it sees the parameters set by requests made before it.
  m_worker->Post([this, name = std::string(name ? name : ""), id] {
    std::pair<std::string, std::string> found;
    bool known;
    {
      std::lock_guard guard(m_lock);
      auto it = m_parameters.find(name);
      known = it != m_parameters.end();
      if (known) found = it->second;
    }
    Acknowledge(NR_GET_PARAMETER, "GetParameter", id, known ? NUANCE_OK : NUANCE_NOT_FOUND);
    if (!known) return;
    auto n = std::make_unique<SimNotification>();
    n->type = NT_PARAMETER_VALUE;
    n->name = "ParameterValue";
    n->id = id;
    n->success = true;
    n->parameter = name;
    n->valueType = found.first;
    n->stringValue = found.second;
    // Both numbers are filled whatever the type: "2.7" gives 2 and 2.7, and a text that does not
    // start with a number gives 0.
    n->intValue = std::atoi(found.second.c_str());
    n->floatValue = std::atof(found.second.c_str());
    Send(std::move(n));
  });
  return NUANCE_OK;
}

}  // namespace rcsim
