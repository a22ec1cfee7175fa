// A plug-in that owns a board device of the simulated board: its script
// function has the simulator post an event for the device from a thread of
// its own and suspends the task; the device's event callback, which the
// engine's poll runs, resumes the task. The result says on which thread the
// callback and the plug-ins' device-event hook ran; the times from post to
// resume are kept for the latency report.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug.h"
#include "platform/text.h"
#include "plugin_abi.h"
#include "sim/board.h"
#include "sim/gc_scenario.h"
#include "sim/msi_scenario.h"
#include "srldev.h"

namespace {

constexpr long kDevice = 77;
using Clock = std::chrono::steady_clock;

struct Engine {
  int (*getpid)();
  int (*suspend)();
  int (*wakeupW)(int, const char16_t*);
  int (*deventf)(void (*)());
  int (*hangup)(int);
} g_engine;
bool (*g_post)(long, long, const void*, long) = nullptr;

std::thread::id g_engine_thread;
CR4SrlDev* g_device = nullptr;
std::atomic<int> g_waiting{-1};
std::atomic<bool> g_hook_on_engine{false};
std::atomic<Clock::rep> g_posted{0};
std::mutex g_lock;
std::vector<double> g_micros;
std::u16string g_result;
std::atomic<int> g_message_boxes{0};

bool on_engine_thread() { return std::this_thread::get_id() == g_engine_thread; }

void device_event_hook() { g_hook_on_engine = on_engine_thread(); }

void on_event(void*, const CSrlEvent& event) {
  auto now = Clock::now().time_since_epoch().count();
  int task = g_waiting.exchange(-1);
  if (task < 0) return;
  {
    std::lock_guard lock(g_lock);
    g_micros.push_back(static_cast<double>(now - g_posted.load()) / 1000.0);
  }
  std::string r = "type=" + std::to_string(event.Type) + " device=" + std::to_string(on_engine_thread()) +
                  " hook=" + std::to_string(g_hook_on_engine.exchange(false) ? 1 : 0);
  g_engine.wakeupW(task, plat::Utf8ToU16(r).c_str());
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[k];
}

}  // namespace

PLUGIN_EXPORT std::int32_t RLLAPIVersion() { return 2; }
PLUGIN_EXPORT std::int32_t IsUnicode() { return 1; }

PLUGIN_EXPORT void srl_start() {
  plat::SetMessageBoxHook([](const std::string&, const std::string&, unsigned type) {
    ++g_message_boxes;
    return plat::DefaultButton(type);
  });
  g_engine_thread = std::this_thread::get_id();
  g_engine.deventf(device_event_hook);
  g_post = reinterpret_cast<decltype(g_post)>(GetProcAddress(LoadLibrary("LIBSRLMT.DLL"), "simsrl_post"));
  g_device = new CR4SrlDev;
  g_device->Attach(on_event, nullptr, kDevice, nullptr, 0);
}

PLUGIN_EXPORT void srl_exit() {
  delete g_device;
  g_device = nullptr;
}

// srl_event(type): the task waits for an event of that type on the device,
// which a simulator thread posts after a short pause.
PLUGIN_EXPORT const char16_t* srl_event(int argc, const char16_t** argv) {
  long type = argc > 0 ? std::stol(plat::U16ToUtf8(argv[0])) : 1;
  if (!g_post) return u"no simulated board";
  g_waiting = g_engine.getpid();
  g_engine.suspend();
  std::thread([type] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + type % 7));
    std::int32_t data = 0;
    g_posted = Clock::now().time_since_epoch().count();
    g_post(kDevice, type, &data, sizeof data);
  }).detach();
  return u"";
}

// line_hangup(line): the line's hang-up, as a board's event handler gives it.
PLUGIN_EXPORT const char16_t* line_hangup(int argc, const char16_t** argv) {
  int line = argc > 0 ? std::stoi(plat::U16ToUtf8(argv[0])) : 0;
  g_result = g_engine.hangup(line) == 0 ? u"0" : u"-1";
  return g_result.c_str();
}

// Post-to-resume times so far, in microseconds: count, median and 99th percentile.
PLUGIN_EXPORT const char16_t* srl_latency(int, const char16_t**) {
  std::vector<double> v;
  {
    std::lock_guard lock(g_lock);
    v = g_micros;
  }
  char buf[128];
  std::snprintf(buf, sizeof buf, "n=%zu p50=%.0f p99=%.0f", v.size(), percentile(v, 0.5), percentile(v, 0.99));
  g_result = plat::Utf8ToU16(buf);
  return g_result.c_str();
}

namespace {

std::string arg_utf8(int argc, const char16_t** argv, int k) { return argc > k ? plat::U16ToUtf8(argv[k]) : ""; }

const char16_t* result_utf8(const std::string& text) {
  g_result = plat::Utf8ToU16(text);
  return g_result.c_str();
}

}  // namespace

// message_boxes(): how many message boxes the engine has shown.
PLUGIN_EXPORT const char16_t* message_boxes(int, const char16_t**) {
  return result_utf8(std::to_string(g_message_boxes.load()));
}

// sim_do(command): a command of the simulated board's control ("ring 1"),
// its reply.
PLUGIN_EXPORT const char16_t* sim_do(int argc, const char16_t** argv) {
  return result_utf8(simboard::Execute(arg_utf8(argc, argv, 0)));
}

// sim_save(kind, channel, path): what the channel transmitted ("sent") or
// received ("heard") so far, written to the file; its byte count.
PLUGIN_EXPORT const char16_t* sim_save(int argc, const char16_t** argv) {
  std::string kind = arg_utf8(argc, argv, 0), channel = arg_utf8(argc, argv, 1);
  std::string bytes = kind == "sent" ? simboard::Transmitted(channel) : simboard::Received(channel);
  std::ofstream(arg_utf8(argc, argv, 2), std::ios::binary) << bytes;
  return result_utf8(std::to_string(bytes.size()));
}

// dti_signal(slot, abcd): the far end of a digital time slot ("dtiB1T1")
// sets its signalling bits, "1100" meaning A and B on; "w" sends a wink.
PLUGIN_EXPORT const char16_t* dti_signal(int argc, const char16_t** argv) {
  using Signal = int (*)(const char*, unsigned, int);
  static auto signal = reinterpret_cast<Signal>(GetProcAddress(LoadLibrary("LIBDTIMT.DLL"), "simdt_signal"));
  if (!signal) return u"no simulated board";
  std::string bits = arg_utf8(argc, argv, 1);
  unsigned abcd = 0;
  for (std::size_t n = 0; n < bits.size() && n < 4; ++n)
    if (bits[n] == '1') abcd |= 1u << n;
  return result_utf8(std::to_string(signal(arg_utf8(argc, argv, 0).c_str(), abcd, bits == "w")));
}

// station_hook(station, how): the telephone on an MSI station ("msiB1C2")
// goes "off" or "on" hook or flashes; "" or the reason it could not.
PLUGIN_EXPORT const char16_t* station_hook(int argc, const char16_t** argv) {
  std::string station = arg_utf8(argc, argv, 0), how = arg_utf8(argc, argv, 1);
  if (how == "off") return result_utf8(simboard::StationOffHook(station));
  if (how == "on") return result_utf8(simboard::StationOnHook(station));
  return result_utf8(simboard::StationFlash(station));
}

// gc_seen(slot, what): what the network saw of a span slot ("dtiB1T1"):
// "called", "calling", "block" (the first four bytes of the ISDN call block
// of the last call placed, in hex), "messages" (the message types, in hex,
// each with its element bytes after a colon) or "dialled" (every digit the
// far end got since the board started, the span being the first board).
PLUGIN_EXPORT const char16_t* gc_seen(int argc, const char16_t** argv) {
  const std::string slot = arg_utf8(argc, argv, 0), what = arg_utf8(argc, argv, 1);
  const simboard::GcNetworkView seen = simboard::GcSeen(slot);
  auto hex = [](const std::vector<std::uint8_t>& bytes, std::size_t most) {
    std::string text;
    char b[4];
    for (std::size_t n = 0; n < bytes.size() && n < most; ++n)
      text += (std::snprintf(b, sizeof b, n ? " %02x" : "%02x", bytes[n]), b);
    return text;
  };
  if (what == "called") return result_utf8(seen.called);
  if (what == "calling") return result_utf8(seen.calling);
  if (what == "block") return result_utf8(hex(seen.callBlock, 4));
  if (what == "dialled") return result_utf8(simboard::Dialled(std::stoi(slot.substr(slot.rfind('T') + 1))));
  std::string text;
  for (const simboard::GcMessage& m : seen.messages)
    text += (text.empty() ? "" : " ") + hex({static_cast<std::uint8_t>(m.type)}, 1) +
            (m.elements.empty() ? "" : ":" + hex(m.elements, m.elements.size()));
  return result_utf8(text);
}

PLUGIN_EXPORT const char16_t* sim_clear(int, const char16_t**) {
  simboard::ClearCaptures();
  return u"";
}

PLUGIN_EXPORT std::int32_t RLLInfo(const void* enginePath, std::uint16_t* count, const RLLFUNCINFO** table,
                                   void* version) {
  static const RLLFUNCINFO kRows[] = {
      ROW(ENTRY_FUNC, "srl_start"), ROW(EXIT_FUNC, "srl_exit"), ROW(1, "srl_event"), ROW(0, "srl_latency"),
      ROW(1, "line_hangup"),        ROW(0, "message_boxes"),    ROW(1, "sim_do"),    ROW(3, "sim_save"),
      ROW(0, "sim_clear"),          ROW(2, "dti_signal"),
      ROW(2, "station_hook"),       ROW(2, "gc_seen")};
  *count = static_cast<std::uint16_t>(std::size(kRows));
  *table = kRows;
  std::u16string v = u"SRL1";
  std::copy(v.c_str(), v.c_str() + v.size() + 1, static_cast<char16_t*>(version));
  if (!enginePath) return 0;
  HMODULE engine = LoadLibrary(plat::U16ToUtf8(static_cast<const char16_t*>(enginePath)).c_str());
  BindProc(engine, "getpid", g_engine.getpid);
  BindProc(engine, "suspend", g_engine.suspend);
  BindProc(engine, "wakeupW", g_engine.wakeupW);
  BindProc(engine, "deventf", g_engine.deventf);
  BindProc(engine, "hangup", g_engine.hangup);
  return g_engine.getpid && g_engine.suspend && g_engine.wakeupW && g_engine.deventf && g_engine.hangup ? 0 : 2;
}
