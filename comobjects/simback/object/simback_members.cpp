// The members of ISimBack: traces, mode checks and what each sends.
#include "simback_object.h"
#include "simback/cpa_dialog.h"

#include "platform/text.h"
#include "velim/simphone.h"

namespace simback {
namespace {

using Kind = CObjectFramework::MemberKind;

std::u16string TextOf(BSTR b) { return std::u16string(com::BstrView(b)); }
std::string Utf8Of(const std::u16string& text) { return plat::U16ToUtf8(text); }
VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

// Serves the plain text properties. The caller owns the returned string, as COM requires of an out
// BSTR.
HRESULT CSimBack::GetText(const char* name, const std::u16string& text, BSTR* value) {
  return Member(name, Kind::DesignGet, [&] {
    *value = com::BstrFromU16(text);
    Trace().Get(name, Utf8Of(text));
  });
}

// Only stores the text; nothing goes to the trunk until Ring sends it. The trace shows the stored
// copy rather than the argument.
HRESULT CSimBack::PutText(const char* name, std::u16string* text, BSTR value) {
  Trace().SetEntry(name);
  return Member(name, Kind::PropPut, [&] {
    *text = TextOf(value);
    Trace().Set(name, Utf8Of(*text));
  });
}

// The body is empty and the callers drop their argument, so a put on a read-only property changes
// no state; the returned code is whatever Member gives for ReadOnlyPut.
HRESULT CSimBack::RefusePut(const char* name) {
  Trace().SetEntry(name);
  return Member(name, Kind::ReadOnlyPut, [] {});
}

HRESULT CSimBack::About() {
  return Member("About", Kind::Method, [&] { ShowAbout(); });
}

HRESULT CSimBack::get_ANI(BSTR* value) { return GetText("ANI", ani_, value); }
HRESULT CSimBack::put_ANI(BSTR value) { return PutText("ANI", &ani_, value); }
HRESULT CSimBack::get_CallerName(BSTR* value) { return GetText("CallerName", callerName_, value); }
HRESULT CSimBack::put_CallerName(BSTR value) { return PutText("CallerName", &callerName_, value); }
HRESULT CSimBack::get_DNIS(BSTR* value) { return GetText("DNIS", dnis_, value); }
HRESULT CSimBack::put_DNIS(BSTR value) { return PutText("DNIS", &dnis_, value); }

HRESULT CSimBack::get_CPAREASON(::CPAREASON* value) {
  return Member("CPAREASON", Kind::PropGet, [&] {
    *value = cpaReason_;
    Trace().Get("CPAREASON", static_cast<long>(cpaReason_));
  });
}

HRESULT CSimBack::put_CPAREASON(::CPAREASON value) {
  Trace().SetEntry("CPAREASON");
  return Member("CPAREASON", Kind::PropPut, [&] {
    // The trunk hears of the reason only in run mode. The outcome of the send is not looked at, so
    // the property takes the new value even when no trunk is attached.
    if (RunMode()) SendToTrunk(SPM_CPAREASON, value);
    cpaReason_ = value;
    Trace().Set("CPAREASON", static_cast<long>(value));
  });
}

HRESULT CSimBack::get_CPARESULT(::CPARESULT* value) {
  return Member("CPARESULT", Kind::PropGet, [&] {
    *value = cpaResult_;
    Trace().Get("CPARESULT", static_cast<long>(cpaResult_));
  });
}

HRESULT CSimBack::put_CPARESULT(::CPARESULT value) {
  Trace().SetEntry("CPARESULT");
  return Member("CPARESULT", Kind::PropPut, [&] {
    // Sent before the field is set and stored whether or not the trunk took it. DoCPADialog writes
    // the same field, so a later dialog answer replaces a value put here.
    if (RunMode()) SendToTrunk(SPM_CPARESULT, value);
    cpaResult_ = value;
    Trace().Set("CPARESULT", static_cast<long>(value));
  });
}

HRESULT CSimBack::get_DigBuf(BSTR* value) {
  return Member("DigBuf", Kind::PropGet, [&] {
    *value = com::BstrFromU16(digBuf_);
    Trace().Get("DigBuf", Utf8Of(digBuf_));
  });
}
HRESULT CSimBack::put_DigBuf(BSTR) { return RefusePut("DigBuf"); }

// Reads as 0 whatever the control's state, and puts are refused.
HRESULT CSimBack::get_Index(LONG* value) {
  return Member("Index", Kind::PropGet, [&] {
    *value = 0;
    Trace().Get("Index", 0L);
  });
}
HRESULT CSimBack::put_Index(LONG) { return RefusePut("Index"); }

HRESULT CSimBack::get_Log(LOG_Level* value) {
  return Member("Log", Kind::DesignGet, [&] {
    *value = log_;
    Trace().Get("Log", static_cast<long>(log_));
  });
}

HRESULT CSimBack::put_Log(LOG_Level value) {
  Trace().SetEntry("Log");
  return Member("Log", Kind::PropPut, [&] {
    long level = value;
    // When LogForce reads as yes the requested level is overridden: putting LOG_Disabled then
    // switches to detailed logging, and get_Log returns LOG_Detailed.
    if (ReadIniYesNo(Log(), "Control", "LogForce", true)) level = ::LOG_Detailed;
    if (level == ::LOG_Disabled) Log().SetDisabled();
    else if (level == ::LOG_Enabled) Log().SetEnabled();
    else Log().SetDetailed();
    // Keeps the level after any override, so a read gives the level in force and not the one asked
    // for.
    log_ = static_cast<LOG_Level>(level);
    Trace().Set("Log", level);
  });
}

HRESULT CSimBack::get_Name(BSTR* value) {
  return Member("Name", Kind::PropGet, [&] {
    *value = com::BstrFromU16(u"");
    Trace().Get("Name", std::string());
  });
}
HRESULT CSimBack::put_Name(BSTR) { return RefusePut("Name"); }

HRESULT CSimBack::get_Tag(BSTR* value) {
  return Member("Tag", Kind::PropGet, [&] {
    *value = com::BstrFromU16(u"");
    Trace().Get("Tag", std::string());
  });
}
HRESULT CSimBack::put_Tag(BSTR) { return RefusePut("Tag"); }

HRESULT CSimBack::get_bAppRunning(VARIANT_BOOL* value) {
  return Member("bAppRunning", Kind::PropGet, [&] {
    *value = Bool(appRunning_);
    Trace().Get("bAppRunning", appRunning_);
  });
}
HRESULT CSimBack::put_bAppRunning(VARIANT_BOOL) { return RefusePut("bAppRunning"); }

// True from construction until the trunk reports a nonzero line state; OnLineState is what changes
// it afterwards.
HRESULT CSimBack::get_bIsOnHook(VARIANT_BOOL* value) {
  return Member("bIsOnHook", Kind::PropGet, [&] {
    *value = Bool(onHook_);
    Trace().Get("bIsOnHook", onHook_);
  });
}
HRESULT CSimBack::put_bIsOnHook(VARIANT_BOOL) { return RefusePut("bIsOnHook"); }

// Only asks the trunk to hang up. onHook_ stays as it is until the trunk reports the new line
// state, and a missing trunk does not show in the return code.
HRESULT CSimBack::Disconnect() {
  return Member("Disconnect", Kind::Method, [&] {
    Trace().Method("Disconnect");
    SendToTrunk(SPM_DISCONNECT, 0);
    Trace().Result("Disconnect");
  });
}

HRESULT CSimBack::DoCPADialog() {
  return Member("DoCPADialog", Kind::Method, [&] {
    Trace().Method("DoCPADialog");
    // Each showing starts from Connect, not from the answer given last time.
    CpaDialogModel model;
    model.dialled = LastDialledNumber();
    // Run blocks here, but window messages are still handled, so OnAppState can be entered on this
    // same object before Run returns. The flag tells it that there is a dialog to end.
    dialogOpen_ = true;
    const std::optional<CpaChoice> choice = CurrentCpaDialogHost().Run(model);
    dialogOpen_ = false;
    // Without an answer the earlier result stays, and it is still sent below. For example, No
    // Connect sets 7; if the next showing is ended by the application stopping, 7 goes to the
    // trunk again.
    if (choice) cpaResult_ = static_cast<::CPARESULT>(CpaResultOf(*choice));
    SendToTrunk(SPM_CPARESULT, cpaResult_);
    Trace().Result("DoCPADialog");
  });
}

// The three texts go ahead of SPM_RING so that the trunk already has them when the ring arrives.
// Each send waits for the trunk, so the order holds. An empty text is sent too, as value 0. With a
// trunk that never answers, the four sends can each wait 10000 ms, about 40 seconds in all.
HRESULT CSimBack::Ring() {
  return Member("Ring", Kind::Method, [&] {
    Trace().Method("Ring");
    SendTextToTrunk(SPM_ANI, ani_);
    SendTextToTrunk(SPM_DNIS, dnis_);
    SendTextToTrunk(SPM_CALLERNAME, callerName_);
    SendToTrunk(SPM_RING, 0);
    Trace().Result("Ring");
  });
}

// Passes the number on unchanged. digBuf_ is not touched here; it follows the text the trunk
// reports through OnText.
HRESULT CSimBack::SendDigit(LONG digit) {
  return Member("SendDigit", Kind::Method, [&] {
    Trace().Method("SendDigit", {{"Digit", static_cast<long>(digit)}});
    SendToTrunk(SPM_DIGIT, digit);
    Trace().Result("SendDigit");
  });
}

}  // namespace simback
