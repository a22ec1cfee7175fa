/*
 * Runs a simulated switch that turns calls and scripted steps into fixed-size byte blocks queued
 * on channels. Place offers a new call to Route first, and only when no routing channel takes it
 * does it raise call events through Raise. Raise and Route queue the blocks and then signal
 * changed, so a waiting thread can look again. The scenario thread uses the same two functions and
 * takes mu for each step, because they do no locking of their own.
 */
#include "brlsim.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace brlsim {

namespace {

void put_number(char* block, int offset, std::int32_t v) { std::memcpy(block + offset, &v, sizeof v); }

// Cuts the text so that the closing zero fits: with the default room, 200 bytes become 127 plus
// the zero. The room must be at least 1, as room - 1 is unsigned.
void put_text(char* block, int offset, const std::string& s, std::size_t room = 128) {
  std::size_t n = std::min(s.size(), room - 1);
  std::memcpy(block + offset, s.data(), n);
  block[offset + n] = 0;
}

// Writes local time as seven 16-bit numbers, 14 bytes in all, from year down to milliseconds. Both
// the calendar fields and the milliseconds come from one clock reading, so they agree.
void put_time(char* block, int offset) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::int16_t parts[7] = {static_cast<std::int16_t>(tm.tm_year + 1900), static_cast<std::int16_t>(tm.tm_mon + 1),
                                 static_cast<std::int16_t>(tm.tm_mday),        static_cast<std::int16_t>(tm.tm_hour),
                                 static_cast<std::int16_t>(tm.tm_min),         static_cast<std::int16_t>(tm.tm_sec),
                                 static_cast<std::int16_t>(ms)};
  std::memcpy(block + offset, parts, sizeof parts);
}

// Routing channels are left out because they get queries from Route, not events.
bool watches(const Channel& c, const std::string& device) {
  return c.open && c.type != brl::kTypeRouting && (c.device == device || c.watched.count(device));
}

// One line of a scenario: "<ms> event <device> <type> [text]",
// "<ms> route <routing point> <calling> <called>", "<ms> fail <device> <code>".
struct Step {
  long at = 0;
  std::string what, device, a, b;
};

std::vector<Step> read_scenario(const char* path) {
  std::vector<Step> steps;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Step s;
    // Blank lines and lines without a leading number, a verb and a device are skipped.
    if (!(words >> s.at >> s.what >> s.device)) continue;
    words >> s.a;
    // The rest of the line stays whole, spaces included: "1500 event 2001 3 55 66" gives a = "3"
    // and b = "55 66".
    std::getline(words >> std::ws, s.b);
    steps.push_back(s);
  }
  return steps;
}

void run_step(Switch& sw, const Step& s) {
  std::lock_guard lock(sw.mu);
  if (s.what == "event") {
    // The empty call has reference 0, which Place does not give out, since references start at
    // 5001.
    Call none;
    sw.Raise(s.device, std::atoi(s.a.c_str()), none, s.b);
  } else if (s.what == "route") {
    sw.Route(s.device, 0, s.a, s.b, {});
  } else if (s.what == "fail") {
    for (auto& [h, c] : sw.channels)
      if (c->device == s.device) c->failNext = std::atoi(s.a.c_str());
    sw.changed.notify_all();
  }
}

}  // namespace

Switch& Switch::Get() {
  // Never deleted, so the detached scenario thread can still use it while the process exits.
  static auto* sw = new Switch;
  return *sw;
}

Channel* Switch::Find(std::int32_t handle) {
  auto it = channels.find(handle);
  return it == channels.end() ? nullptr : it->second.get();
}

void Switch::Raise(const std::string& device, int type, const Call& call, const std::string& text) {
  EventBlock block{};
  char* b = block.data();
  put_number(b, brl::event::kType, type);
  put_number(b, brl::event::kCallRef, call.ref);
  put_text(b, brl::event::kDevice, device);
  put_text(b, brl::event::kCalling, call.calling);
  put_text(b, brl::event::kCalled, call.called);
  put_text(b, brl::event::kAppData, call.appData);
  put_text(b, brl::event::kDigits, text);
  put_time(b, brl::event::kTime);
  // Counts each raised event, even one that no channel watches.
  put_number(b, brl::event::kSequence, ++sequence);
  for (auto& [h, c] : channels)
    if (watches(*c, device)) c->events.push_back(block);
  if (auto it = calls.find(call.ref); it != calls.end()) it->second.state = type;
  changed.notify_all();
}

bool Switch::Route(const std::string& routingPoint, std::int32_t ref, const std::string& calling,
                   const std::string& called, const std::string& appData) {
  // The first matching channel in handle order gets the query; the others see nothing. False tells
  // Place to go on as for an ordinary device.
  for (auto& [h, c] : channels) {
    if (!c->open || c->type != brl::kTypeRouting || c->device != routingPoint) continue;
    QueryBlock block{};
    char* b = block.data();
    std::int32_t id = nextRoute++;
    routes[id] = ref;
    put_number(b, brl::route::kRouteId, id);
    put_number(b, brl::route::kCallRef, ref);
    put_text(b, brl::route::kCalling, calling);
    put_text(b, brl::route::kCalled, called);
    put_text(b, brl::route::kAppData, appData);
    put_time(b, brl::route::kTime);
    c->queries.push_back(block);
    changed.notify_all();
    return true;
  }
  return false;
}

std::int32_t Switch::Place(const std::string& from, const std::string& to, const std::string& appData,
                           std::int32_t* error) {
  // Checked before a reference is taken, so a refused call leaves no record and raises no event.
  for (auto& [h, c] : channels)
    if (c->open && c->device == to && c->dnd) {
      *error = kDoNotDisturb;
      return 0;
    }
  Call call{nextRef++, from, to, appData, 0};
  calls[call.ref] = call;
  if (Route(to, call.ref, from, to, appData)) return call.ref;
  Raise(from, brl::kEvOriginated, call);
  std::string target = to;
  for (auto& [h, c] : channels)
    if (c->open && c->device == to && c->forwardMode && !c->forwardTo.empty()) {
      // The diverted event still carries the old called number; the record and the local copy
      // change after it. With 2002 forwarding to 2003, a call from 2001 raises originated on 2001,
      // diverted on 2002 and delivered on 2003. Forwarding set on 2003 is not followed.
      Raise(to, brl::kEvDiverted, call);
      target = c->forwardTo;
      calls[call.ref].called = target;
      call.called = target;
      break;
    }
  Raise(target, brl::kEvDelivered, call);
  return call.ref;
}

void Switch::StartScenario() {
  if (scenarioStarted) return;
  // Set before the path is checked, so later calls do nothing even when no scenario is configured.
  scenarioStarted = true;
  const char* path = std::getenv("QEL_CTI_SCENARIO");
  if (!path || !*path) return;
  std::vector<Step> steps = read_scenario(path);
  std::thread([this, steps] {
    auto start = std::chrono::steady_clock::now();
    for (const Step& s : steps) {
      // Times count from the thread's start, not from the previous step, so delays do not add up.
      // A step at 200 listed after one at 500 runs at once.
      std::this_thread::sleep_until(start + std::chrono::milliseconds(s.at));
      run_step(*this, s);
    }
  }).detach();
}

}  // namespace brlsim
