// The device's reporters: the technology name and index in front of the
// text, the device's monitor recorded for the report.
#include <cstdarg>
#include <cstdio>

#include "dev_internal.h"
#include "platform/error.h"

namespace {
// "<Tech><index> " followed by the formatted text, cut to the report size.
void DevText(char (&buf)[kErrTextSize], TECHTYPE tech, int index, const char* fmt, va_list ap) {
  int n = std::snprintf(buf, sizeof buf, "%s%d ", TechName(tech), index);
  if (n < 0 || n >= static_cast<int>(sizeof buf)) return;
  std::vsnprintf(buf + n, sizeof buf - n, fmt, ap);
}
}  // namespace

bool CDev::Err(int code, const char* fmt, ...) {
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  DevText(buf, GetTechType(), m_iTechIndex, fmt, ap);
  va_end(ap);
  ErrStore(m_pMonitor);
  return Err_(code, "%s", buf);
}

void CDev::Warn(int code, const char* fmt, ...) {
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  DevText(buf, GetTechType(), m_iTechIndex, fmt, ap);
  va_end(ap);
  ErrStore(m_pMonitor);
  Warn_(code, "%s", buf);
}

bool CDev::ApiErr(int code) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d ", TechName(GetTechType()), m_iTechIndex);
  ErrStore(m_pMonitor);
  return ApiErr_(code, buf);
}

bool CDev::Win32Err(int code, const char* fmt, ...) {
  DWORD err = GetLastError();
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  DevText(buf, GetTechType(), m_iTechIndex, fmt, ap);
  va_end(ap);
  ErrStore(m_pMonitor);
  SetLastError(err);
  return Win32Err_(code, "%s", buf);
}

bool CDev::StlErr(int code, const char* fmt, ...) {
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  DevText(buf, GetTechType(), m_iTechIndex, fmt, ap);
  va_end(ap);
  ErrStore(m_pMonitor);
  return StlErr_(code, "%s", buf);
}
