// The failures and delays the scenario scripts for named engine calls.
#include <chrono>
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

struct Table {
  std::mutex lock;
  Scripts failures, delays;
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

}  // namespace

std::optional<int> Scripted(std::string_view function) {
  Table& t = TheTable();
  std::optional<int> delay, status;
  {
    std::lock_guard guard(t.lock);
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
}

}  // namespace speechsim

void SpeechSimFail(const char* function, int status, int count) {
  speechsim::Add(&speechsim::Table::failures, function, status, count);
}

void SpeechSimDelay(const char* function, int delayMs, int count) {
  speechsim::Add(&speechsim::Table::delays, function, delayMs, count);
}
