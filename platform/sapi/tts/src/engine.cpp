// espeak-ng on its own thread: jobs queue up and run one after the other;
// the synthesis callback hands audio and word events to the running job.
#include "sapi/tts/engine.h"

#include "platform/text.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace sapi::tts {

// Runs all synthesis on one thread, since g_running and the library's settings are shared. Submit
// wraps text, settings and callbacks in a Job and posts it; Speak applies the settings, and
// OnSynth passes results to the job's sink while espeak_Synth is running. A job ends in Finish,
// whether completed, stopped or failed, which releases the sink and wakes whoever is in Wait. Sink
// callbacks run on the engine thread and must not wait for a job there.
class Job {
 public:
  Job(std::u16string text, SpeechSettings settings, JobSink sink)
      : text(std::move(text)), settings(std::move(settings)), sink(std::move(sink)) {}

  // The sink lets go of what it holds before a waiter may go on.
  void Finish(bool completed) {
    if (sink.done) sink.done(completed);
    sink = JobSink{};
    std::lock_guard guard(lock);
    finished = true;
    changed.notify_all();
  }

  const std::u16string text;
  const SpeechSettings settings;
  JobSink sink;
  std::atomic<bool> stopped{false};
  std::mutex lock;
  std::condition_variable changed;
  bool finished = false;
};

namespace {

// The job the synthesis callback reports to; only the engine thread uses it.
Job* g_running = nullptr;

int OnSynth(short* wav, int count, espeak_EVENT* events) {
  Job* job = g_running;
  // Returning 1 tells espeak-ng to end the synthesis, so a stop takes effect at the next callback.
  if (!job || job->stopped) return 1;
  // The library counts characters from 1 and the sink from 0: position 7 is delivered as offset 6.
  for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
    if (e->type == espeakEVENT_WORD && job->sink.word) job->sink.word(e->text_position - 1);
  if (wav && count > 0 && job->sink.audio && !job->sink.audio(wav, static_cast<std::size_t>(count)))
    job->stopped = true;
  return job->stopped ? 1 : 0;
}

const char* FirstLanguage(const espeak_VOICE& v) {
  // A priority byte, then the name.
  return v.languages && *v.languages ? v.languages + 1 : "";
}

}  // namespace

struct Engine::Impl {
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> work;
  bool quit = false;
  int rate = 0;
  std::promise<int> started;

  void Run() {
    rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate > 0) espeak_SetSynthCallback(OnSynth);
    // The constructor waits for this, so rate is settled before other threads read it. If starting
    // failed the loop runs all the same, and Speak finishes each job as not completed.
    started.set_value(rate);
    for (;;) {
      std::function<void()> next;
      {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return quit || !work.empty(); });
        // Work is empty here only when quitting, so jobs already queued still run before the
        // thread ends.
        if (work.empty()) break;
        next = std::move(work.front());
        work.pop_front();
      }
      next();
    }
    if (rate > 0) espeak_Terminate();
  }

  void Post(std::function<void()> fn) {
    std::lock_guard guard(lock);
    work.push_back(std::move(fn));
    wake.notify_one();
  }

  // Runs fn on the engine thread and waits for its result.
  template <class T>
  T Call(std::function<T()> fn) {
    std::packaged_task<T()> task(std::move(fn));
    auto result = task.get_future();
    // The task is captured by reference because a packaged_task cannot be copied into a
    // std::function; blocking on the result keeps it in scope. Called on the engine thread, this
    // would wait for itself.
    Post([&task] { task(); });
    return result.get();
  }

  void Speak(Job& job) {
    // A job stopped before its turn must still finish, or Wait would never return.
    if (job.stopped || rate <= 0) return job.Finish(false);
    const SpeechSettings& s = job.settings;
    bool ok = espeak_SetVoiceByName(s.voiceFile.empty() ? "en" : s.voiceFile.c_str()) == EE_OK;
    espeak_SetParameter(espeakRATE, s.wordsPerMinute, 0);
    espeak_SetParameter(espeakVOLUME, s.volume, 0);
    espeak_SetParameter(espeakPITCH, s.pitch, 0);
    const std::string utf8 = plat::U16ToUtf8(job.text);
    // Output is synchronous, so the callbacks arrive inside espeak_Synth and the pointer is needed
    // just around it.
    g_running = &job;
    if (ok)
      ok = espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                        nullptr, nullptr) == EE_OK;
    g_running = nullptr;
    job.Finish(ok && !job.stopped);
  }
};

Engine::Engine() : impl_(std::make_unique<Impl>()) {
  auto started = impl_->started.get_future();
  impl_->thread = std::thread([this] { impl_->Run(); });
  started.wait();
}

Engine::~Engine() {
  {
    std::lock_guard guard(impl_->lock);
    impl_->quit = true;
    impl_->wake.notify_one();
  }
  impl_->thread.join();
}

Engine& Engine::Instance() {
  static Engine engine;
  return engine;
}

bool Engine::Ready() { return impl_->rate > 0; }
int Engine::SampleRate() { return impl_->rate; }

std::vector<VoiceInfo> Engine::Voices() {
  if (!Ready()) return {};
  return impl_->Call<std::vector<VoiceInfo>>([] {
    std::vector<VoiceInfo> out;
    for (const espeak_VOICE* const* v = espeak_ListVoices(nullptr); v && *v; ++v) {
      VoiceInfo info;
      info.name = (*v)->name ? (*v)->name : "";
      // Some of espeak-ng's voice names end in a blank, which profile text
      // would not carry through a listing and back.
      while (!info.name.empty() && info.name.back() == ' ') info.name.pop_back();
      info.language = FirstLanguage(**v);
      info.file = (*v)->identifier ? (*v)->identifier : "";
      info.gender = (*v)->gender == 1 ? "Male" : (*v)->gender == 2 ? "Female" : "";
      info.age = (*v)->age;
      out.push_back(std::move(info));
    }
    return out;
  });
}

std::shared_ptr<Job> Engine::Submit(std::u16string text, SpeechSettings settings, JobSink sink) {
  auto job = std::make_shared<Job>(std::move(text), std::move(settings), std::move(sink));
  // The queued work shares ownership, so the job outlives a caller that drops its pointer.
  impl_->Post([this, job] { impl_->Speak(*job); });
  return job;
}

void Engine::Stop(const std::shared_ptr<Job>& job) {
  if (job) job->stopped = true;
}

void Engine::Wait(const std::shared_ptr<Job>& job) {
  if (!job) return;
  std::unique_lock guard(job->lock);
  // A job that has already finished satisfies the condition, so the wait returns at once.
  job->changed.wait(guard, [&] { return job->finished; });
}

}  // namespace sapi::tts
