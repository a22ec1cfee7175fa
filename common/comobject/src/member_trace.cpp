/*
 * Turns calls on an object's members into tagged log lines: @m and @M for a method's entry and
 * result, @p and @P for a property's, @L for free text. Property entries go through PrintDetailed,
 * methods and results through PrintEnabled, free text through Print.
 */
#include "comobject/member_trace.h"

void MemberTrace::Method(const char* name, std::initializer_list<TraceArg> args) {
  Method(name, std::vector<TraceArg>(args));
}

void MemberTrace::Method(const char* name, const std::vector<TraceArg>& args) {
  std::string line = std::string("@m ") + name;
  for (const TraceArg& a : args) line += std::string(" ") + a.name + "=" + a.value.Shown();
  // The line is an argument, not the format, so a percent sign in a value prints as it is.
  log_.PrintEnabled("%s\n", line.c_str());
}

void MemberTrace::Result(const char* name) { log_.PrintEnabled("@M %s()\n", name); }

void MemberTrace::Result(const char* name, const TraceValue& value) {
  log_.PrintEnabled("@M %s()=%s\n", name, value.Shown().c_str());
}

void MemberTrace::GetEntry(const char* name) { log_.PrintDetailed("@p get %s\n", name); }

void MemberTrace::Get(const char* name, const TraceValue& value) {
  log_.PrintEnabled("@P get %s=%s\n", name, value.Shown().c_str());
}

void MemberTrace::SetEntry(const char* name) { log_.PrintDetailed("@p set %s\n", name); }

void MemberTrace::Set(const char* name, const TraceValue& value) {
  log_.PrintEnabled("@P set %s=%s\n", name, value.Shown().c_str());
}

void MemberTrace::Line(const std::string& text) { log_.Print("@L %s\n", text.c_str()); }
