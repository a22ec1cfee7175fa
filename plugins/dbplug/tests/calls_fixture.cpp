/*
 * Runs the plug-in's exports from a test and collects what comes back. BindFake puts the Fake
 * functions into dbp::g_rt, and from then on wakes and log lines land in g_fake under its mutex.
 * Call looks up an export, runs it under a task number and returns either its immediate result or
 * the wake text that FakeWake delivers through the condition variable.
 */
#include "calls_fixture.h"

#include <algorithm>
#include <cstdarg>
#include <set>

#include "platform/dynlib.h"
#include "platform/text.h"

FakeRuntime g_fake;

namespace {

int FakeGetpid() { return g_fake.task; }
int FakeSuspend() { return 0; }
int FakeWake(int task, const char16_t* text) {
  std::lock_guard<std::mutex> g(g_fake.mu);
  g_fake.wakes[task].emplace_back(text ? text : u"");
  g_fake.cv.notify_all();
  return 0;
}
void FakeLog(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string text = plat::FormatWV(fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> g(g_fake.mu);
  g_fake.log.push_back(plat::U16ToUtf8(text));
}
int FakeNotify(void (*fn)(const dbp::TaskNotify*)) {
  g_fake.taskEnd = fn;
  return 0;
}

HMODULE Plugin() {
  static HMODULE lib = LoadLibrary("dbplug.dll");
  return lib;
}

// The functions whose result is the immediate one, from the plug-in's table.
bool AtOnce(const std::string& name) {
  // DBP_ROW expands to nothing here, so just the DBP_NOW and DBP_SYNC names enter the set.
  static const std::set<std::string> names = {
#define DBP_ROW(name, kind, ...)
#define DBP_NOW(name, kind) #name,
#define DBP_SYNC(name, kind) #name,
#include "function_rows.inc"
#undef DBP_ROW
#undef DBP_NOW
#undef DBP_SYNC
  };
  return names.count(name) > 0;
}

}  // namespace

Fn Function(const char* name) { return reinterpret_cast<Fn>(GetProcAddress(Plugin(), name)); }

std::string Call(int task, const char* name, std::vector<std::u16string> args) {
  std::vector<const char16_t*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  // The count is taken before the call because the wake may come before fn returns. With 3 wakes
  // recorded, the answer is the one at index 3. The lock is released before fn runs, as FakeWake
  // takes the same mutex.
  std::size_t before;
  {
    std::lock_guard<std::mutex> g(g_fake.mu);
    before = g_fake.wakes[task].size();
  }
  g_fake.task = task;
  Fn fn = Function(name);
  if (!fn) return "<no export " + std::string(name) + ">";
  std::u16string immediate = fn(static_cast<int>(argv.size()), argv.data());
  if (AtOnce(name)) return plat::U16ToUtf8(immediate);
  std::unique_lock<std::mutex> g(g_fake.mu);
  // The predicate also catches a wake that came before the wait began.
  if (!g_fake.cv.wait_for(g, std::chrono::seconds(30), [&] { return g_fake.wakes[task].size() > before; }))
    return "<no wake>";
  return plat::U16ToUtf8(g_fake.wakes[task][before]);
}

std::size_t Wakes(int task) {
  std::lock_guard<std::mutex> g(g_fake.mu);
  return g_fake.wakes[task].size();
}

bool Logged(const std::string& part) {
  std::lock_guard<std::mutex> g(g_fake.mu);
  return std::any_of(g_fake.log.begin(), g_fake.log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::vector<std::string> LogLines() {
  std::lock_guard<std::mutex> g(g_fake.mu);
  return g_fake.log;
}

std::u16string U(const std::string& s) { return plat::Utf8ToU16(s); }

void BindFake() {
  dbp::g_rt.getpid = FakeGetpid;
  dbp::g_rt.suspend = FakeSuspend;
  dbp::g_rt.wakeupW = FakeWake;
  dbp::g_rt.pymlogW = FakeLog;
  dbp::g_rt.vid_writeW = FakeLog;
  dbp::g_rt.dtasknotify = FakeNotify;
}
