#include "vendorfake.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/error.h"

namespace {

struct Behaviour {
  int64_t result = 0;
  uint32_t lastError = 0;
  bool setsError = false;
  bool throws = false;
  VFAKE_ACTION action = nullptr;
};

struct State {
  std::mutex lock;
  std::map<std::string, Behaviour> members;
  std::string calls;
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
    s.calls += name;
    s.calls += '(';
    for (int i = 0; i < count; ++i) s.calls += (i ? ", " : "") + ArgText(args[i]);
    s.calls += ")\n";
    b = s.members[name];
  }
  if (b.action) {
    std::vector<uint64_t> bits;
    for (int i = 0; i < count; ++i) bits.push_back(args[i].bits);
    b.action(bits.data(), count);
  }
  if (b.setsError) SetLastError(b.lastError);
  if (b.throws) throw std::runtime_error(name);
  return b.result;
}

void vfake_reset() {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  s.members.clear();
  s.calls.clear();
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
