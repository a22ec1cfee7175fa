// The members of CIcrObj that stay in the object: log, error pop-up, About.
#include "icr_object.h"

namespace icr {
namespace {

using Kind = CObjectFramework::MemberKind;

// The level a put asks for, or 2 while WYX.INI [Control] LogForce is on.
long ForcedLevel(CLogFile& log, long level) {
  // While LogForce is on, the asked level is dropped: a put of LOG_Disabled comes back as
  // LOG_Detailed, and the callers apply and store that.
  return ReadIniYesNo(log, "Control", "LogForce", true) ? static_cast<long>(::LOG_Detailed) : level;
}

// A value that is neither LOG_Disabled nor LOG_Enabled, in range or not, ends in detailed logging;
// nothing is rejected here.
void ApplyLevel(CLogFile& log, long level) {
  if (level == ::LOG_Disabled) log.SetDisabled();
  else if (level == ::LOG_Enabled) log.SetEnabled();
  else log.SetDetailed();
}

}  // namespace

HRESULT CIcrObj::get_ErrorPopup(VARIANT_BOOL* value) {
  return Member("get_ErrorPopup", Kind::PropGet, [&] {
    *value = ErrorPopupEnabled() ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Get("ErrorPopup", *value != 0);
  });
}

HRESULT CIcrObj::put_ErrorPopup(VARIANT_BOOL value) {
  // Noted outside the lambda, so the entry is recorded before Member decides anything about the
  // call.
  Trace().SetEntry("ErrorPopup");
  return Member("put_ErrorPopup", Kind::PropPut, [&] {
    // A test against zero takes 1 as well as VARIANT_TRUE, which is -1, for true.
    SetErrorPopupEnabled(value != 0);
    Trace().Set("ErrorPopup", value != 0);
  });
}

HRESULT CIcrObj::get_Log(LOG_LEVEL* value) {
  return Member("get_Log", Kind::DesignGet, [&] {
    *value = logProperty_;
    Trace().Get("Log", static_cast<long>(logProperty_));
  });
}

HRESULT CIcrObj::put_Log(LOG_LEVEL value) {
  Trace().SetEntry("Log");
  return Member("put_Log", Kind::PropPut, [&] {
    const long level = ForcedLevel(Log(), value);
    ApplyLevel(Log(), level);
    // Keeps the level in force rather than the one asked for, so get_Log shows what LogForce made
    // of it. logLevel_ is left alone: the property and the SetLogLevel pair each remember their
    // own value.
    logProperty_ = static_cast<LOG_LEVEL>(level);
    Trace().Set("Log", level);
  });
}

HRESULT CIcrObj::GetLogLevel(LOG_LEVEL* result) {
  return Member("GetLogLevel", Kind::Method, [&] {
    Trace().Method("GetLogLevel");
    *result = logLevel_;
    Trace().Result("GetLogLevel", static_cast<long>(logLevel_));
  });
}

HRESULT CIcrObj::SetLogLevel(LOG_LEVEL level) {
  return Member("SetLogLevel", Kind::Method, [&] {
    Trace().Method("SetLogLevel", {{"LogLevel", static_cast<long>(level)}});
    const long applied = ForcedLevel(Log(), level);
    ApplyLevel(Log(), applied);
    // Unlike put_Log, this also switches the module's log, so the effect reaches beyond this
    // object.
    ApplyLevel(ModuleLogFile(), applied);
    logLevel_ = static_cast<LOG_LEVEL>(applied);
    Trace().Result("SetLogLevel");
  });
}

HRESULT CIcrObj::LogWrite(BSTR text) {
  return Member("LogWrite", Kind::Method, [&] { Trace().Line(com::BstrToUtf8(text)); });
}

HRESULT CIcrObj::SaveLogFile(BSTR fileName, VARIANT_BOOL overwrite) {
  return Member("SaveLogFile", Kind::Method, [&] {
    const std::string name = com::BstrToUtf8(fileName);
    Trace().Method("SaveLogFile", {{"szFileName", name}, {"bOKToOverwrite", overwrite != 0}});
    // On failure the error is set and the closing Result line is left out, so a trace with the
    // call but no result points to a failed save.
    if (!Log().SaveLogFile(name.c_str(), overwrite != 0)) {
      Errors().Set(Cse::SaveLogFailure, "Unable to save the log file.");
      return;
    }
    Trace().Result("SaveLogFile");
  });
}

HRESULT CIcrObj::About() {
  return Member("About", Kind::Method, [&] { ShowAbout(); });
}

}  // namespace icr
