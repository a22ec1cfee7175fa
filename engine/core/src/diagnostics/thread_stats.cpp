// Thread times from /proc and priorities as nice values.
#include "engine/thread_stats.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

struct PrioName {
  int priority, nice;
  const char* name;
};
// Pairs Windows thread priorities with nice values, which run the other way: the lower the nice
// value, the more processor time. nice_of_thread_priority and thread_priority_of_nice both read
// this table.
constexpr PrioName kPriorities[] = {{-15, 19, "Idle"},   {-2, 10, "Lowest"}, {-1, 5, "Below Normal"},
                                    {0, 0, "Normal"},    {1, -5, "Above Normal"}, {2, -10, "Highest"},
                                    {15, -20, "Time Critical"}};
struct ClassName {
  int cls, nice;
  const char* name;
};
constexpr ClassName kClasses[] = {{32, 0, "Normal"}, {64, 19, "Idle"}, {128, -10, "High"}, {256, -20, "Realtime"}};

// Wall clock minus time since boot gives the moment of booting. Setting the wall clock shifts it,
// and with it the start times computed from it.
std::int64_t boot_epoch_ms() {
  timespec real{}, boot{};
  clock_gettime(CLOCK_REALTIME, &real);
  clock_gettime(CLOCK_BOOTTIME, &boot);
  return (real.tv_sec - boot.tv_sec) * 1000LL + (real.tv_nsec - boot.tv_nsec) / 1000000;
}

}  // namespace

ThreadTimes thread_times(unsigned long tid) {
  ThreadTimes t;
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The thread name stands in parentheses and may itself contain blanks or a closing one, so the
  // search runs from the end. The fields continue two characters further on.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return t;
  std::istringstream fields(text.substr(close + 2));
  std::string f[20];
  for (std::string& s : f) fields >> s;   // fields 3 .. 22 of the stat line
  // A line with too few fields leaves the stream failed, and the result is returned without ok
  // being set.
  if (!fields) return t;
  const long hz = sysconf(_SC_CLK_TCK);
  // f[i] holds stat field i + 3, so f[11] is field 14, the user time. Times are in clock ticks: at
  // 100 per second, 250 ticks are 2500 ms.
  t.userMs = std::stoll(f[11]) * 1000 / hz;
  t.kernelMs = std::stoll(f[12]) * 1000 / hz;
  t.nice = std::stoi(f[16]);
  t.startMs = boot_epoch_ms() + std::stoll(f[19]) * 1000 / hz;
  t.ok = true;
  return t;
}

std::string format_creation_time(std::int64_t epochMs) {
  time_t secs = static_cast<time_t>(epochMs / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d.%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(epochMs % 1000 / 10));
  return buf;
}

std::string format_cpu(std::int64_t usedMs, std::int64_t intervalMs) {
  // 50 ms used in a 200 ms interval is 25 %. An interval of zero or less gives 0 instead of a
  // division by zero.
  long share = intervalMs > 0 ? static_cast<long>(usedMs * 100 / intervalMs) : 0;
  if (share > 100) share = 100;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lu ms %ld %%", static_cast<unsigned long>(usedMs), share);
  return buf;
}

int nice_of_thread_priority(int priority) {
  for (const PrioName& p : kPriorities)
    if (p.priority == priority) return p.nice;
  return 0;
}

// Takes the nearest entry, so a nice value set by other means still gets a priority: 7 is closest
// to 5 and gives -1. On a tie the earlier entry wins, so -15 gives 2, not 15.
int thread_priority_of_nice(int nice) {
  int best = 0, distance = 100;
  for (const PrioName& p : kPriorities)
    if (std::abs(p.nice - nice) < distance) distance = std::abs(p.nice - nice), best = p.priority;
  return best;
}

std::string thread_priority_name(int priority) {
  for (const PrioName& p : kPriorities)
    if (p.priority == priority) return p.name;
  char buf[16];
  // A value outside the table shows its bits: -3 becomes 0xfffffffd.
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(priority));
  return buf;
}

int nice_of_class(int priorityClass) {
  for (const ClassName& c : kClasses)
    if (c.cls == priorityClass) return c.nice;
  return 0;
}

// Matches exactly, unlike the thread version: a nice value of 5 is in no entry and counts as
// Normal, 32.
int class_of_nice(int nice) {
  for (const ClassName& c : kClasses)
    if (c.nice == nice) return c.cls;
  return 32;
}

std::string priority_class_name(int priorityClass) {
  for (const ClassName& c : kClasses)
    if (c.cls == priorityClass) return c.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(priorityClass));
  return buf;
}

bool set_thread_nice(unsigned long tid, int nice) {
  // Linux applies PRIO_PROCESS to the single thread when given a thread id. Lowering the nice
  // value usually needs a privilege, and a refusal comes back as false.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}
