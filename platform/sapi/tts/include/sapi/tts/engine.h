// The synthesiser behind every voice and mode: espeak-ng, which keeps its
// state process-wide, runs on one thread of its own and speaks one job at a
// time, in the order submitted. Audio is 16-bit mono linear at SampleRate().
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sapi::tts {

struct VoiceInfo {
  std::string name;      // the engine's voice name ("English_(America)")
  std::string language;  // its first language tag ("en-us")
  std::string file;      // the identifier the engine selects it by ("gmw/en-US")
  std::string gender;    // "Male", "Female" or "" when the engine does not say
  int age = 0;           // 0 when the engine does not say
};

struct SpeechSettings {
  std::string voiceFile;  // empty: the engine's default voice
  int wordsPerMinute = 175;
  int volume = 100;       // 0..200, 100 normal
  int pitch = 50;         // 0..100
};

// What a job reports, all on the engine thread. audio returns false to stop
// the job; word gives the UTF-16 offset of each word as it is reached.
struct JobSink {
  std::function<bool(const int16_t* samples, std::size_t count)> audio;
  std::function<void(long utf16Offset)> word;
  std::function<void(bool completed)> done;  // false: stopped or failed
};

class Job;

class Engine {
 public:
  static constexpr int kMinWordsPerMinute = 80;
  static constexpr int kMaxWordsPerMinute = 450;
  static constexpr int kNormalWordsPerMinute = 175;

  static Engine& Instance();
  // False when espeak-ng could not start (no data files).
  bool Ready();
  int SampleRate();
  std::vector<VoiceInfo> Voices();

  // Queues a job; the handle stops it (a running job ends at its next
  // audio block, a queued one never starts) and tells whether it ended.
  std::shared_ptr<Job> Submit(std::u16string text, SpeechSettings settings, JobSink sink);
  static void Stop(const std::shared_ptr<Job>& job);
  // Waits until the job has reported done.
  static void Wait(const std::shared_ptr<Job>& job);

 private:
  Engine();
  ~Engine();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sapi::tts
