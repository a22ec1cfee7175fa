/*
 * Keeps an object's last error and turns it into a COM failure, with an optional message box. Set
 * formats and logs the text and leaves the code pending; ReportErrorInfoAndPopup later takes that
 * code and raises it with the stored text. An init error is kept apart and is not used up by
 * reporting it. Yes/No settings from WYX.INI are read here too.
 */
#include "comobject/object_errors.h"

#include "com/errorinfo.h"
#include "platform/debug.h"
#include "platform/ini.h"
#include "platform/text.h"

#include <cstdio>

namespace {

constexpr std::size_t kErrorTextChars = 4095;
constexpr std::size_t kPopupChars = 4419;
constexpr char kPopupNotice[] =
    "\n\nThis is an Error Popup. Popups display run-time errors even if you have an exception handler "
    "(e.g. On Error Goto in VB). Popups can be disabled by setting ErrorPopup=No in the [Control] section of "
    "WYX.INI. WYX.log may have further information on the error.\n";
constexpr std::size_t kIniValueChars = 15;

}  // namespace

int ObjectErrors::Set(int code, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  SetV(code, fmt, ap);
  va_end(ap);
  return code;
}

int ObjectErrors::Set(Cse symbol, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int code = SetV(codes_.Code(symbol), fmt, ap);
  va_end(ap);
  return code;
}

int ObjectErrors::SetV(int code, const char* fmt, va_list ap) {
  // Longer text is cut at 4095 characters, with the last byte kept for the terminator.
  char buf[kErrorTextChars + 1];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  text_ = buf;
  log_.Print("@E %s %s\n", codes_.CseName(code).c_str(), text_.c_str());
  pending_ = code;
  return code;
}

void ObjectErrors::SetQuiet(int code, const char* text) {
  text_ = text;
  pending_ = code;
}

HRESULT ObjectErrors::Raise(int code) {
  return com::RaiseError(kObjectErrorBase | static_cast<HRESULT>(code), *identity_.iid, identity_.progId,
                         plat::Utf8ToU16(text_));
}

HRESULT ObjectErrors::ReportErrorInfo() { return init_ ? Raise(init_) : S_OK; }

HRESULT ObjectErrors::ReportErrorInfoAndPopup(bool popup) {
  if (!pending_) return S_OK;
  int code = pending_;
  // Cleared here so that a second call without a new error returns S_OK.
  pending_ = 0;
  if (popup && code != codes_.Code(Cse::Hangup)) ShowErrorPopup(code);
  return Raise(code);
}

void ObjectErrors::ShowErrorPopup(int code) {
  std::string message = plat::Format("%s Error %s (%u) %s %s", log_.GetName().c_str(), codes_.CseName(code).c_str(),
                                     static_cast<unsigned>(code), text_.c_str(), kPopupNotice);
  // The cut falls at the end, so the notice is lost before the code and the error text.
  if (message.size() > kPopupChars) message.resize(kPopupChars);
  MessageBox(0, (std::string(identity_.productText) + "\n" + message).c_str(), identity_.popupCaption,
             MB_OK | MB_ICONERROR);
}

bool ReadIniYesNo(CLogFile& log, const char* section, const char* key, bool def) {
  std::string v = plat::IniGet("WYX.INI", section, key, def ? "Yes" : "No").substr(0, kIniValueChars);
  // A value that is neither Yes nor No counts as the default, and just a departure from the
  // default is logged.
  bool value = plat::IEquals(v, "Yes") ? true : plat::IEquals(v, "No") ? false : def;
  if (value != def) log.PrintEnabled("WYX.INI [%s] %s=%s\n", section, key, value ? "Yes" : "No");
  return value;
}
