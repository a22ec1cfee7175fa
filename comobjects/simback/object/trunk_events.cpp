// What the trunk reports to CSimBack: its window, the line and application
// states, the digit text and dial requests.
#include "simback_object.h"
#include "simback/cpa_dialog.h"

#include "platform/text.h"
#include "velim/simphone.h"

namespace simback {
namespace {

// Texts the trunk sends are at most this long.
constexpr int kAtomTextMax = 255;

std::string g_dialled;

}  // namespace

const std::string& LastDialledNumber() { return g_dialled; }

void CSimBack::AttachTrunk(HWND trunk) {
  // A later trunk replaces the earlier one. The reply gives the trunk this control's window, to
  // which it can post its reports.
  trunk_ = trunk;
  SendToTrunk(SPM_PHONEWND, static_cast<LPARAM>(phoneWindow_));
}

void CSimBack::OnLineState(LPARAM value) {
  // Zero means on hook. The state is set before the event, so a handler that reads bIsOnHook sees
  // the new value.
  onHook_ = value == 0;
  Fire(onHook_ ? DISPID__ISimBackEvents_OnHook : DISPID__ISimBackEvents_OffHook);
}

void CSimBack::OnAppState(LPARAM value) {
  appRunning_ = value != 0;
  if (appRunning_) return Fire(DISPID__ISimBackEvents_AppStart);
  Fire(DISPID__ISimBackEvents_AppStop);
  // Only a dialog opened while the DoCPA event is being fired is closed; one the program opened
  // outside that event stays up.
  if (firingDoCpa_ && dialogOpen_) {
    CurrentCpaDialogHost().End();
    firingDoCpa_ = false;
  }
}

void CSimBack::OnText(LPARAM atom) {
  std::string text;
  if (!TakeAtom(atom, &text, "CSimBack::NotifyDigBufChanged, GlobalGetAtomName failed",
                "CSimBack::NotifyDigBufChanged, GlobalDeleteAtom failed"))
    return;
  // The new text replaces the buffer, it is not appended.
  digBuf_ = plat::AnsiToU16(text);
  const com::Variant args[] = {com::Variant::Str(digBuf_)};
  FireEvent(DISPID__ISimBackEvents_DigBufChanged, args, 1);
}

void CSimBack::OnDial(LPARAM atom) {
  if (firingDoCpa_) return;
  firingDoCpa_ = true;
  std::string number;
  // When the atom cannot be taken the previous number stays, and the event is fired all the same.
  if (TakeAtom(atom, &number, "CSimBack::NotifyDoCPA, GlobalGetAtomName failed",
               "CSimBack::NotifyDoCPA, GlobalDeleteAtom failed"))
    g_dialled = number;
  Fire(DISPID__ISimBackEvents_DoCPA);
  firingDoCpa_ = false;
}

bool CSimBack::TakeAtom(LPARAM value, std::string* text, const char* readFailure, const char* deleteFailure) {
  text->clear();
  const ATOM atom = static_cast<ATOM>(value);
  // Zero stands for an empty text and counts as success, matching how SendTextToTrunk sends one.
  if (!atom) return true;
  char buffer[kAtomTextMax + 1] = {};
  if (!GlobalGetAtomName(atom, buffer, sizeof buffer)) {
    Errors().Set(CSE_Win32, "%s", readFailure);
    return false;
  }
  // GlobalDeleteAtom returns zero on success. The text is handed over only after this, so on
  // either failure the caller's string is empty.
  if (GlobalDeleteAtom(atom) != 0) {
    Errors().Set(CSE_Win32, "%s", deleteFailure);
    return false;
  }
  *text = buffer;
  return true;
}

}  // namespace simback
