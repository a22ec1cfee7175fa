/*
 * Answers a fake vendor function from a table of behaviours keyed by its name, and keeps a text
 * log of the calls. The setters and vfake_call share one State under one lock, and a setter
 * creates the entry it needs. A call is logged first, then its behaviour is copied and played in a
 * fixed order: action, last error, throw, result. A name without an entry answers 0.
 */
#include "vendorfake.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace {

struct Behaviour {
  int64_t result = 0;
  uint32_t lastError = 0;
  // Kept apart from lastError so that a test can ask for error 0 to be set, while an untouched
  // member leaves the last error alone.
  bool setsError = false;
  bool throws = false;
  VFAKE_ACTION action = nullptr;
};

struct State {
  std::mutex lock;
  std::map<std::string, Behaviour, std::less<>> members;
  std::string calls;
  bool recording = true;
  // Holds the text handed out by vfake_calls, so calls recorded later do not move it; the next
  // vfake_calls overwrites it.
  std::string snapshot;
};

State& TheState() {
  static State state;
  return state;
}

std::string ArgText(const vfake::Arg& a) {
  char text[32];
  if (a.kind == 'p')
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(a.bits));
  else if (a.kind == 'i')
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(a.bits));
  else
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(a.bits));
  return text;
}

}  // namespace

int64_t vfake_call(const char* name, const vfake::Arg* args, int count) {
  State& s = TheState();
  Behaviour b;
  {
    std::lock_guard guard(s.lock);
    if (s.recording) {
      s.calls += name;
      s.calls += '(';
      for (int i = 0; i < count; ++i) s.calls += (i ? ", " : "") + ArgText(args[i]);
      s.calls += ")\n";
    }
    auto it = s.members.find(std::string_view(name));
    // The behaviour is copied so that the action runs after the lock is released and may itself
    // call the vfake functions.
    if (it != s.members.end()) b = it->second;
  }
  if (b.action) {
    std::vector<uint64_t> bits;
    for (int i = 0; i < count; ++i) bits.push_back(args[i].bits);
    b.action(bits.data(), count);
  }
  // Set after the action, so an error the action leaves behind is overwritten when one was asked
  // for.
  if (b.setsError) SetLastError(b.lastError);
  if (b.throws) throw std::runtime_error(name);
  return b.result;
}

void vfake_reset() {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  s.members.clear();
  s.calls.clear();
  s.recording = true;
}

void vfake_set_recording(int on) {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  s.recording = on != 0;
}

void vfake_set_result(const char* name, int64_t result) {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  s.members[name].result = result;
}

void vfake_set_last_error(const char* name, uint32_t error) {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  s.members[name].lastError = error;
  s.members[name].setsError = true;
}

void vfake_set_throw(const char* name, int throws) {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  s.members[name].throws = throws != 0;
}

void vfake_set_action(const char* name, VFAKE_ACTION action) {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  s.members[name].action = action;
}

const char* vfake_calls() {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  s.snapshot = s.calls;
  return s.snapshot.c_str();
}
