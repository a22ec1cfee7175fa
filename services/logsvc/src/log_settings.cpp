/*
 * Fills a LogSettings from the INI section: each key is fetched as text with a default, cut to a
 * length limit, then kept as it is, matched against the yes words or converted to a number.
 */
#include "log_settings.h"

#include "platform/ini.h"
#include "platform/text.h"

#include <cstdlib>

namespace {

constexpr char kIniFile[] = "WYX.INI";
constexpr char kSection[] = "Control";
constexpr std::size_t kTextChars = 2047;
constexpr std::size_t kValueChars = 31;

std::string Read(const char* key, const char* def, std::size_t limit) {
  std::string v = plat::IniGet(kIniFile, kSection, key, def);
  if (v.size() > limit) v.resize(limit);
  return v;
}

// The default passes through the same parser as a written value, so "1" reads as false even where
// the default is true.
bool ReadTruth(const char* key, bool def) { return ParseTruth(Read(key, def ? "YES" : "NO", kValueChars)); }

}  // namespace

bool ParseTruth(const std::string& text) { return plat::IEquals(text, "YES") || plat::IEquals(text, "TRUE"); }

std::int32_t ParseLeadingInt(const std::string& text) {
  return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

LogSettings LogSettings::Read() {
  LogSettings s;
  // The leading :: is needed because plain Read would find this member function.
  s.logDir = ::Read("LogDir", "C:\\WYX", kTextChars);
  s.logForce = ReadTruth("LogForce", false);
  s.logStartup = ReadTruth("LogStartup", true);
  s.logFileAppend = ReadTruth("LogFileAppend", false);
  s.logUnicode = ReadTruth("LogUnicode", true);
  s.errorPopup = ReadTruth("ErrorPopup", true);
  s.maxLogFileSize = ParseLeadingInt(::Read("MaxLogFileSize", "25000000", kValueChars));
  return s;
}
