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

// The prefix, the text and "(file: line)" at the given level: the prefix is
// "   " for detail lines, "   Warning:" for warnings and "@E " for errors.
void TraceLine(HubLog* log, int level, const char* prefix, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));
// As an error line, with "Socket:" before the text and the socket error after.
void TraceSocketError(HubLog* log, int level, int err, const char* file, int line, const char* fmt,
                      ...) __attribute__((format(printf, 6, 7)));

}  // namespace hub

// The arguments are evaluated only when the line is written.
#define HUB_TRACE(log, level, prefix, ...)                                              \
  do {                                                                                  \
    if (::hub::HubLog* hub_log_ = ::hub::LogFor((log), (level)))                        \
      ::hub::TraceLine(hub_log_, (level), (prefix), __FILE__, __LINE__, __VA_ARGS__);   \
  } while (0)
#define HUB_DETAIL(log, ...) HUB_TRACE((log), ::hub::LOG_Detailed, "   ", __VA_ARGS__)
#define HUB_WARNING(log, level, ...) HUB_TRACE((log), (level), "   Warning:", __VA_ARGS__)
#define HUB_ERROR(log, level, ...) HUB_TRACE((log), (level), "@E ", __VA_ARGS__)
#define HUB_SOCKET_ERROR(log, level, err, ...)                                           \
  do {                                                                                   \
    if (::hub::HubLog* hub_log_ = ::hub::LogFor((log), (level)))                         \
      ::hub::TraceSocketError(hub_log_, (level), (err), __FILE__, __LINE__, __VA_ARGS__); \
  } while (0)
