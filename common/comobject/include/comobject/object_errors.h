// How an object reports a failure: the failing step records a code of the
// object's error list with a text (an "@E" line in its log); the member
// returns 0x80040000 plus the code with COM error information and, unless
// switched off, an error pop-up.
#pragma once
#include "com/unknown.h"
#include "comobject/cse.h"
#include "comobject/log_file.h"
#include "comobject/object_identity.h"

#include <cstdarg>
#include <string>

constexpr HRESULT kObjectErrorBase = static_cast<HRESULT>(0x80040000);

class ObjectErrors {
 public:
  ObjectErrors(CLogFile& log, const ObjectIdentity& identity, const CseTable& codes)
      : log_(log), identity_(identity), codes_(codes) {}

  // Records the error (replacing one recorded before) and logs
  // "@E <name> <text>"; returns the code.
  int Set(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  int Set(Cse code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  int SetV(int code, const char* fmt, va_list ap);
  // Records the error without the "@E" line.
  void SetQuiet(int code, const char* text);
  void Clear() { pending_ = 0; }
  int Pending() const { return pending_; }
  const std::string& Text() const { return text_; }
  void SetInit(int code) { init_ = code; }
  int Init() const { return init_; }
  const CseTable& Codes() const { return codes_; }

  // S_OK, or the init error as an HRESULT with error information.
  HRESULT ReportErrorInfo();
  // S_OK, or the pending error (cleared) as an HRESULT with error
  // information, after the pop-up when 'popup' is on (never for a hang-up).
  HRESULT ReportErrorInfoAndPopup(bool popup);

 private:
  HRESULT Raise(int code);
  void ShowErrorPopup(int code);

  CLogFile& log_;
  const ObjectIdentity& identity_;
  const CseTable& codes_;
  int pending_ = 0;
  int init_ = 0;
  std::string text_;
};

// A Yes/No key of WYX.INI: anything but "Yes" or "No" counts as the
// default; a value that differs from the default is logged.
bool ReadIniYesNo(CLogFile& log, const char* section, const char* key, bool def);
