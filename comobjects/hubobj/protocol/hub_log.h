// Where the hub engine's lines go: the owning object's log client, or the
// module's when a class has no owner. Each line carries its source location.
#pragma once
#include <string>

namespace hub {

enum LogLevel { LOG_Disabled = 0, LOG_Enabled = 1, LOG_Detailed = 2 };

class HubLog {
 public:
  virtual ~HubLog() = default;
  // Whether lines of this level are written (0: always).
  virtual bool Wants(int minLevel) = 0;
  // Writes the text when the log's level is at least minLevel.
  virtual void Write(int minLevel, const std::string& text) = 0;
};

// The owner's log, else the module's; null when neither wants the level.
HubLog* LogFor(HubLog* log, int minLevel);

// The module's log, used by objects without an owner; none drops the lines.
void SetModuleLog(HubLog* log);
HubLog* ModuleLog();

// "   %s (%s: %d)\n" at detailed level.
void TraceDetail(HubLog* log, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// "Warning:" then the text, at the given level.
void TraceWarning(HubLog* log, int level, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
// "@E %s (%s: %d)\n" at the given level.
void TraceError(HubLog* log, int level, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
// As TraceError with "Socket:" and the last socket error, when there is one.
void TraceSocketError(HubLog* log, int level, int err, const char* file, int line, const char* fmt,
                      ...) __attribute__((format(printf, 6, 7)));

}  // namespace hub

// The arguments are evaluated only when the line is written.
#define HUB_DETAIL(log, ...)                                                      \
  do {                                                                            \
    if (::hub::HubLog* hub_log_ = ::hub::LogFor((log), ::hub::LOG_Detailed))      \
      ::hub::TraceDetail(hub_log_, __FILE__, __LINE__, __VA_ARGS__);              \
  } while (0)
#define HUB_WARNING(log, level, ...)                                              \
  do {                                                                            \
    if (::hub::HubLog* hub_log_ = ::hub::LogFor((log), (level)))                  \
      ::hub::TraceWarning(hub_log_, (level), __FILE__, __LINE__, __VA_ARGS__);    \
  } while (0)
#define HUB_ERROR(log, level, ...)                                                \
  do {                                                                            \
    if (::hub::HubLog* hub_log_ = ::hub::LogFor((log), (level)))                  \
      ::hub::TraceError(hub_log_, (level), __FILE__, __LINE__, __VA_ARGS__);      \
  } while (0)
#define HUB_SOCKET_ERROR(log, level, err, ...)                                           \
  do {                                                                                   \
    if (::hub::HubLog* hub_log_ = ::hub::LogFor((log), (level)))                         \
      ::hub::TraceSocketError(hub_log_, (level), (err), __FILE__, __LINE__, __VA_ARGS__); \
  } while (0)
