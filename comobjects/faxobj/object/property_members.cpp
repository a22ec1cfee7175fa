// The fax object's properties. AsyncMode is the asynchronous-mode flag
// itself, switched without EnableAsync's checks; Log sets the object's own
// log only; State and StateName read the channel; Technology and TechIndex
// keep the values they were made with.
#include "fax_object.h"

#include "comobject/log_level.h"
#include "velim/dev.h"
#include "velim/enum_names.h"

namespace {

using Kind = CObjectFramework::MemberKind;

}  // namespace

HRESULT CFaxObj::get_AsyncMode(VARIANT_BOOL* value) {
  return Member("AsyncMode", Kind::PropGet, [&] {
    Trace().GetEntry("AsyncMode");
    *value = Waits().asyncMode ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Get("AsyncMode", Waits().asyncMode);
  });
}

HRESULT CFaxObj::put_AsyncMode(VARIANT_BOOL value) {
  return Member("AsyncMode", Kind::PropPut, [&] {
    Trace().SetEntry("AsyncMode");
    // Everything but VARIANT_FALSE switches the mode on, so a caller's 1 works as well as
    // VARIANT_TRUE, which is -1.
    Waits().asyncMode = value != VARIANT_FALSE;
    Trace().Set("AsyncMode", Waits().asyncMode);
  });
}

HRESULT CFaxObj::get_Log(LOG_LEVEL* value) {
  return Member("Log", Kind::DesignGet, [&] {
    Trace().GetEntry("Log");
    *value = static_cast<LOG_LEVEL>(logProperty_);
    Trace().Get("Log", logProperty_);
  });
}

HRESULT CFaxObj::put_Log(LOG_LEVEL value) {
  return Member("Log", Kind::PropPut, [&] {
    Trace().SetEntry("Log");
    long level = value;
    // While LogForce reads as yes, the log runs at LOG_Detailed whatever level was asked for.
    if (ReadIniYesNo(Log(), "Control", "LogForce", true)) level = LOG_Detailed;
    SetLogClientLevel(Log(), level);
    // Keeps the level asked for and not the forced one: after put_Log(LOG_Disabled), get_Log
    // answers LOG_Disabled even if the log runs at LOG_Detailed.
    logProperty_ = value;
    Trace().Set("Log", static_cast<long>(value));
  });
}

// The result is set to Undefined before Member runs, so a caller without a channel gets the error
// together with a defined value.
HRESULT CFaxObj::get_State(DEV_STATE* value) {
  *value = DEV_STATE_Undefined;
  return Member("State", Kind::PropGet, [&] {
    Trace().GetEntry("State");
    if (!CheckAssigned()) return;
    stateProperty_ = m_pDev->GetState();
    *value = static_cast<DEV_STATE>(stateProperty_);
    Trace().Get("State", stateProperty_);
  });
}

// The name is made from the device's state at the time of the call, with the prefix taken off, so
// an idle channel reads as Idle. The caller owns the returned string and frees it with
// SysFreeString; without a channel it stays null.
HRESULT CFaxObj::get_StateName(BSTR* value) {
  *value = nullptr;
  return Member("StateName", Kind::PropGet, [&] {
    Trace().GetEntry("StateName");
    if (!CheckAssigned()) return;
    stateNameProperty_ = StripPrefix(DevStateToStr(m_pDev->GetState()));
    *value = com::BstrFromUtf8(stateNameProperty_);
    Trace().Get("StateName", stateNameProperty_);
  });
}

// Needs no channel because it answers from a field; GetTechType is the call that reports the
// assigned resource.
HRESULT CFaxObj::get_Technology(TECH_TYPE* value) {
  return Member("Technology", Kind::PropGet, [&] {
    *value = static_cast<TECH_TYPE>(technologyProperty_);
    Trace().Get("Technology", technologyProperty_);
  });
}

HRESULT CFaxObj::get_TechIndex(LONG* value) {
  return Member("TechIndex", Kind::PropGet, [&] {
    *value = techIndexProperty_;
    Trace().Get("TechIndex", techIndexProperty_);
  });
}

// The empty body is enough: the ReadOnlyPut kind makes Member refuse the call, which the caller
// sees as 0x800A017F. The setters below drop the new value before they get here, so nothing is
// stored.
HRESULT CFaxObj::ReadOnlyPut(const char* name) {
  return Member(name, Kind::ReadOnlyPut, [] {});
}

HRESULT CFaxObj::put_State(DEV_STATE) { return ReadOnlyPut("State"); }

HRESULT CFaxObj::put_StateName(BSTR) { return ReadOnlyPut("StateName"); }

HRESULT CFaxObj::put_Technology(TECH_TYPE) { return ReadOnlyPut("Technology"); }

HRESULT CFaxObj::put_TechIndex(LONG) { return ReadOnlyPut("TechIndex"); }
