// The trace lines members write to their object's log: "@m" entry lines
// with the arguments, "@M" result lines, "@p"/"@P" property lines and the
// "@L" lines written for the application.
#pragma once
#include "comobject/log_file.h"

#include <initializer_list>
#include <string>
#include <vector>

// One argument or result as the trace shows it: integers as numbers, texts
// in double quotation marks, truth values as True or False.
class TraceValue {
 public:
  TraceValue(long v) : text_(std::to_string(v)) {}
  TraceValue(int v) : text_(std::to_string(v)) {}
  TraceValue(bool v) : text_(v ? "True" : "False") {}
  TraceValue(const std::string& text) : text_("\"" + text + "\"") {}
  TraceValue(const char* text) : TraceValue(std::string(text)) {}
  const std::string& Shown() const { return text_; }

 private:
  std::string text_;
};

struct TraceArg {
  const char* name;
  TraceValue value;
};

class MemberTrace {
 public:
  explicit MemberTrace(CLogFile& log) : log_(log) {}

  // "@m <name> <arg>=<value> ..." (enabled level).
  void Method(const char* name, std::initializer_list<TraceArg> args = {});
  // The same for an argument list built at run time.
  void Method(const char* name, const std::vector<TraceArg>& args);
  // "@M <name>()" and "@M <name>()=<value>" (enabled level).
  void Result(const char* name);
  void Result(const char* name, const TraceValue& value);
  // "@p get <name>" (detailed) before a get, "@P get <name>=<value>" after it.
  void GetEntry(const char* name);
  void Get(const char* name, const TraceValue& value);
  // "@p set <name>" (detailed) before a put, "@P set <name>=<value>" with it.
  void SetEntry(const char* name);
  void Set(const char* name, const TraceValue& value);
  // "@L <text>", whatever the level.
  void Line(const std::string& text);

 private:
  CLogFile& log_;
};
