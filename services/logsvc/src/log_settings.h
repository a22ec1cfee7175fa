// The server's settings: WYX.INI [Control], read once at start.
#pragma once
#include <cstdint>
#include <string>

struct LogSettings {
  std::string logDir;          // as written (backslashes allowed)
  bool logForce = false;
  bool logStartup = true;
  bool logFileAppend = false;
  bool logUnicode = true;
  bool errorPopup = true;
  std::int32_t maxLogFileSize = 25000000;

  static LogSettings Read();
};

// "YES" or "TRUE" in any letter case; anything else is false.
bool ParseTruth(const std::string& text);
// The leading digits (after an optional sign), as the C library reads them;
// text without digits gives 0.
std::int32_t ParseLeadingInt(const std::string& text);
