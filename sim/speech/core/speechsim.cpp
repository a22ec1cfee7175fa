// The utterance queue shared by every simulated engine in the process.
#include "speechsim.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "speech/speech_scenario.h"

namespace speechsim {
namespace {

// An empty channel means that any caller of Take may have the utterance.
struct Queued {
  std::string channel;
  Utterance utterance;
};

struct Queue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Queued> items;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

// The first utterance meant for 'channel', taken out of the queue.
std::optional<Utterance> TakeLocked(Queue& q, std::string_view channel) {
  // Queue order decides, so an earlier utterance for any channel goes before a later one addressed
  // to this channel. The caller must hold q.lock.
  for (auto it = q.items.begin(); it != q.items.end(); ++it)
    if (it->channel.empty() || it->channel == channel) {
      // Moved out first, because erase destroys the element.
      Utterance u = std::move(it->utterance);
      q.items.erase(it);
      return u;
    }
  return std::nullopt;
}

}  // namespace

// A negative timeout waits until an utterance or a cancel comes; zero looks once and returns.
std::optional<Utterance> Take(std::string_view channel, int timeoutMs, const std::atomic<bool>* cancel) {
  Queue& q = TheQueue();
  std::unique_lock guard(q.lock);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    // The queue is searched before the cancel flag and the deadline are tested, so an utterance
    // that is already there is delivered even when time has run out.
    if (auto u = TakeLocked(q, channel)) return u;
    if (cancel && cancel->load()) return std::nullopt;
    // Cancellation is polled: the engines set it from other threads.
    const auto step = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
    if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Releases the lock while waiting, so that SpeechSimSay can add. Each wait lasts 10 ms at most
    // and is cut at the deadline: a 25 ms timeout waits about 10, 10 and 5. Any wake-up just leads
    // to another search.
    q.changed.wait_until(guard, timeoutMs >= 0 ? std::min(step, deadline) : step);
  }
}

}  // namespace speechsim

void SpeechSimSay(const char* channel, const char* text, int confidence, const char* interpretation) {
  auto& q = speechsim::TheQueue();
  {
    std::lock_guard guard(q.lock);
    q.items.push_back({channel ? channel : "", {text ? text : "", confidence, interpretation ? interpretation : ""}});
  }
  // Wakes every waiter, because the utterance may suit only one of them and a single wake-up could
  // reach a Take for another channel.
  q.changed.notify_all();
}

namespace speechsim {
namespace {

// Both maps share this lock, which is separate from the queue's, so recording audio does not hold
// up Take.
struct HeardAudio {
  std::mutex lock;
  std::map<std::string, std::string, std::less<>> byChannel;
  std::map<std::string, std::string, std::less<>> digitsByChannel;
};

HeardAudio& TheHeard() {
  static HeardAudio heard;
  return heard;
}

}  // namespace

void Hear(std::string_view channel, const char* data, std::size_t length) {
  HeardAudio& h = TheHeard();
  std::lock_guard guard(h.lock);
  h.byChannel[std::string(channel)].append(data, length);
}

// Each call adds one line to the channel's record: "12" and then null leave "12", a newline, and
// an empty line.
void HearDigits(std::string_view channel, const char* digits) {
  HeardAudio& h = TheHeard();
  std::lock_guard guard(h.lock);
  (h.digitsByChannel[std::string(channel)] += digits ? digits : "") += '\n';
}

// The caller holds the lock that guards 'records'. The result is the record's full length even
// when less was copied, so a null buffer asks for the size. No NUL is added, and 0 means an
// unknown channel or an empty record.
int CopyOut(const std::map<std::string, std::string, std::less<>>& records, const char* channel, char* buffer,
            int size) {
  auto it = records.find(std::string_view(channel ? channel : ""));
  if (it == records.end()) return 0;
  const std::string& record = it->second;
  if (buffer && size > 0) std::memcpy(buffer, record.data(), std::min(record.size(), static_cast<std::size_t>(size)));
  return static_cast<int>(record.size());
}

}  // namespace speechsim

int SpeechSimHeard(const char* channel, char* buffer, int size) {
  speechsim::HeardAudio& h = speechsim::TheHeard();
  std::lock_guard guard(h.lock);
  return speechsim::CopyOut(h.byChannel, channel, buffer, size);
}

int SpeechSimDigits(const char* channel, char* buffer, int size) {
  speechsim::HeardAudio& h = speechsim::TheHeard();
  std::lock_guard guard(h.lock);
  return speechsim::CopyOut(h.digitsByChannel, channel, buffer, size);
}

void SpeechSimClear() {
  {
    // This lock is released before ClearScripts and the queue take theirs, so no two are held at
    // once and no lock order arises.
    speechsim::HeardAudio& h = speechsim::TheHeard();
    std::lock_guard guard(h.lock);
    h.byChannel.clear();
    h.digitsByChannel.clear();
  }
  speechsim::ClearScripts();
  auto& q = speechsim::TheQueue();
  std::lock_guard guard(q.lock);
  q.items.clear();
}

// Counts the utterances of all channels together, including those addressed to a channel that
// nobody is waiting on.
int SpeechSimPending() {
  auto& q = speechsim::TheQueue();
  std::lock_guard guard(q.lock);
  return static_cast<int>(q.items.size());
}
