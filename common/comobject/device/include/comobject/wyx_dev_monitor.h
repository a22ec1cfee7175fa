// The objects' base of the device layer's monitor: it knows the object that
// owns it (none until the object sets itself before opening a device), turns
// device-layer errors raised while it is the thread's monitor into the
// owner's CSE_ORVEL, and writes the layer's trace lines to the owner's log.
#pragma once
#include "velim/devmonitor.h"
#include "velim/errors.h"

#include <cstdarg>

class CDev;
class CObjectFramework;

class CWYXDevMonitor : public CDevMonitor {
 public:
  void SetOwner(CObjectFramework* owner) { owner_ = owner; }

  // CSE_ORVEL " <text> (<number> <file>:<line>)" on the owner.
  virtual void OnErrData(const ERR_DATA& data);
  // One trace line (at most 255 characters) to the owner's log, enabled level.
  virtual void LogPrintf(const char* fmt, va_list ap);
  // False without an owner.
  virtual bool GetOwner(CObjectFramework** owner);

 protected:
  // "<RESTYPE name>:<resource index>" of the device, "RESTYPE_Undefined:-1" without one.
  static void DeviceName(CDev* dev, char* buf, int size);

 private:
  CObjectFramework* owner_ = nullptr;
};

// "%s (%d %s:%d)": the layer's text, error number, source file and line.
void FormatErrData(const ERR_DATA& data, char* buf, int size);
