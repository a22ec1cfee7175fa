/*
 * Passes device-layer errors and log text on to the object that owns the monitor: errors are
 * recorded in its error list, text goes to its log. With no owner both are dropped.
 */
#include "comobject/wyx_dev_monitor.h"

#include "comobject/object_framework.h"
#include "platform/text.h"
#include "velim/dev.h"
#include "velim/enum_names.h"

#include <cstdio>

namespace {

constexpr int kTextChars = 1023;

}  // namespace

void FormatErrData(const ERR_DATA& data, char* buf, int size) {
  std::snprintf(buf, static_cast<std::size_t>(size), "%s (%d %s:%d)", data.pszText ? data.pszText : "",
                static_cast<int>(data.iErrorNumber), data.pszFile ? data.pszFile : "", static_cast<int>(data.iLine));
}

bool CWYXDevMonitor::GetOwner(CObjectFramework** owner) {
  *owner = owner_;
  return owner_ != nullptr;
}

void CWYXDevMonitor::OnErrData(const ERR_DATA& data) {
  CObjectFramework* owner = nullptr;
  if (!GetOwner(&owner)) return;
  char text[kTextChars + 1];
  FormatErrData(data, text, sizeof text);
  // Passed as an argument, so percent signs in the device's text are not read as formats.
  owner->Errors().Set(Cse::Orvel, " %s", text);
}

void CWYXDevMonitor::LogPrintf(const char* fmt, va_list ap) {
  CObjectFramework* owner = nullptr;
  if (!GetOwner(&owner)) return;
  // The whole line: a cut one would lose its line end.
  owner->Log().PrintEnabled("%s", plat::PrintfV(fmt, ap).c_str());
}

void CWYXDevMonitor::DeviceName(CDev* dev, char* buf, int size) {
  // These defaults stand for a null device, whose index shows as -1.
  RESTYPE res = RESTYPE_Undefined;
  int index = -1;
  if (dev) {
    dev->GetRes(&res);
    index = dev->GetResIndex();
  }
  std::snprintf(buf, static_cast<std::size_t>(size), "%s:%d", ResTypeToStr(res), index);
}
