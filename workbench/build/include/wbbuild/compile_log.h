// The step log as the Output window shows it: a compile's log without the
// compiler's banner and empty lines, with its "Error:" lines counted; a
// run's log without its empty lines.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace wb {

struct LogLines {
  std::vector<std::string> lines;
  int errors = 0;
};

// Lines of a log's bytes: CR LF and LF alike, UTF-16LE with its BOM, UTF-8,
// or else the configured 8-bit code page.
std::vector<std::string> SplitLogText(std::string_view bytes);

LogLines ScanCompileLog(std::string_view bytes);
LogLines ScanRunLog(std::string_view bytes);

bool IsErrorLine(std::string_view line);

// The error lines ("@E") of the runtime's log, QEL.log: what went wrong in a
// run that the runtime wrote nowhere else (a phone that went away).
std::vector<std::string> RuntimeErrorLines(std::string_view runtimeLog);

// The compiler's "Error %ld loading %s, %s" line: the plug-in it could not
// load and the system's reason; an empty plug-in when no line says so.
struct PluginLoadFailure {
  std::string plugin;
  std::string reason;
};
PluginLoadFailure FindPluginLoadFailure(const std::vector<std::string>& lines);

}  // namespace wb
