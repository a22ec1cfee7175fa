// The failures and delays the scenario scripts for named engine calls.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "speech/speech_scenario.h"
#include "speechsim.h"

namespace speechsim {
namespace {

struct Script {
  int value = 0;  // the status, or the delay in milliseconds
  int left = 0;   // calls still to take it; negative: every call
};
using Scripts = std::map<std::string, Script, std::less<>>;

// A call held until the test lets it go: closed until released, and how
// many calls wait at it.
struct Gate {
  bool closed = true;
  int waiting = 0;
};

struct Table {
  std::mutex lock;
  std::condition_variable changed;
  Scripts failures, delays;
  std::map<std::string, Gate, std::less<>> gates;
};

Table& TheTable() {
  static Table table;
  return table;
}

// One use of the script of 'function', if it has one.
std::optional<int> TakeOne(Scripts& scripts, std::string_view function) {
  auto it = scripts.find(function);
  if (it == scripts.end()) return std::nullopt;
  const int value = it->second.value;
  if (it->second.left > 0 && --it->second.left == 0) scripts.erase(it);
  return value;
}

void Add(Scripts Table::*scripts, const char* function, int value, int count) {
  if (!function || !*function) return;
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  (t.*scripts)[function] = {value, count > 0 ? count : -1};
}

// Waits while the gate of 'function' is closed; the gate holds one call.
void PassGate(Table& t, std::unique_lock<std::mutex>& guard, std::string_view function) {
  auto it = t.gates.find(function);
  if (it == t.gates.end()) return;
  Gate& gate = it->second;
  ++gate.waiting;
  t.changed.notify_all();
  t.changed.wait(guard, [&] { return !gate.closed; });
  if (--gate.waiting == 0) t.gates.erase(it);
}

}  // namespace

std::optional<int> Scripted(std::string_view function) {
  Table& t = TheTable();
  std::optional<int> delay, status;
  {
    std::unique_lock guard(t.lock);
    PassGate(t, guard, function);
    delay = TakeOne(t.delays, function);
    status = TakeOne(t.failures, function);
  }
  if (delay && *delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(*delay));
  return status;
}

void ClearScripts() {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  t.failures.clear();
  t.delays.clear();
  for (auto& [name, gate] : t.gates) gate.closed = false;
  t.changed.notify_all();
}

}  // namespace speechsim

void SpeechSimFail(const char* function, int status, int count) {
  speechsim::Add(&speechsim::Table::failures, function, status, count);
}

void SpeechSimDelay(const char* function, int delayMs, int count) {
  speechsim::Add(&speechsim::Table::delays, function, delayMs, count);
}

void SpeechSimHold(const char* function) {
  if (!function || !*function) return;
  speechsim::Table& t = speechsim::TheTable();
  std::lock_guard guard(t.lock);
  t.gates.try_emplace(function);
}

bool SpeechSimWaitHeld(const char* function, int timeoutMs) {
  speechsim::Table& t = speechsim::TheTable();
  std::unique_lock guard(t.lock);
  return t.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    auto it = t.gates.find(std::string_view(function));
    return it != t.gates.end() && it->second.waiting > 0;
  });
}

void SpeechSimRelease(const char* function) {
  speechsim::Table& t = speechsim::TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.gates.find(std::string_view(function));
  if (it == t.gates.end()) return;
  it->second.closed = false;
  t.changed.notify_all();
}
