// CR4SiTrunk: the asynchronous station operations. One runs at a time: the
// sub-state marks it until its success or failure event completes the
// caller's operation.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "r4sitrunk.h"
#include "siinternal.h"
#include "sioperations.h"
#include "srlevent.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

namespace {

using Op = CR4SiTrunk::AsyncOp;
using K = AsyncKind;
using R = AsyncResult;

// Runs the station's asynchronous operations from one table, whose rows tie a REGID and kind to a
// sub-state, a success event and message codes. FindAsyncOp picks the row, StartAsync claims the
// sub-state and has CallVendor make the si_ call, and OnCompletion later matches the event to a
// row, frees the sub-state and hands the result on. The sub-state links the two halves: it must be
// DEVSUBSTATE_None before a start and must equal the row's when the event comes in.
const Op kOps[] = {
    {REGID_ScBusListenSlot, K::SetInt, 0, DEVSUBSTATE_ScBusListenSlot, "Listen", SiEvListenSuccess, {2, 3, 4}, R::None, {}},
    {REGID_R4SiSetLocalAudioRoute, K::SetInt, 1, DEVSUBSTATE_R4SiSetLocalAudioRoute, "SetLocalAudioRoute",
     SiEvSetLocalAudioRouteSuccess, {5, 6, 7}, R::None, {}},
    {REGID_R4SiGetLocalAudioRoute, K::GetInt, 1, DEVSUBSTATE_R4SiGetLocalAudioRoute, "GetLocalAudioRoute",
     SiEvGetLocalAudioRouteSuccess, {8, 9, 10}, R::FirstWord, {37, 38, 39}},
    {REGID_R4SiSetParm, K::SetInt, 1, DEVSUBSTATE_R4SiSetParm, "SetParm", SiEvSetParmSuccess, {11, 12, 13}, R::None, {}},
    {REGID_R4SiSendAlert, K::SetInt, 0, DEVSUBSTATE_R4SiSendAlert, "SendAlert", SiEvSendAlertSuccess, {14, 15, 16},
     R::None, {}},
    {REGID_R4SiSetVolume, K::SetInt, 1, DEVSUBSTATE_R4SiSetVolume, "SetVolume", SiEvSetVolumeSuccess, {17, 18, 19},
     R::None, {}},
    {REGID_R4SiGetVolume, K::GetInt, 1, DEVSUBSTATE_R4SiGetVolume, "GetVolume", SiEvGetVolumeSuccess, {20, 21, 22},
     R::FirstWord, {40, 41, 42}},
    {REGID_R4SiSetSensitivity, K::SetInt, 1, DEVSUBSTATE_R4SiSetSensitivity, "SetSensitivity",
     SiEvSetSensitivitySuccess, {23, 24, 25}, R::None, {}},
    {REGID_R4SiGetSensitivity, K::GetInt, 1, DEVSUBSTATE_R4SiGetSensitivity, "GetSensitivity",
     SiEvGetSensitivitySuccess, {26, 27, 28}, R::FirstWord, {43, 44, 45}},
    {REGID_R4SiGetKeyState, K::GetInt, 1, DEVSUBSTATE_R4SiGetKeyState, "GetKeyState", SiEvGetKeyStateSuccess,
     {29, 30, 31}, R::KeyState, {46, 47, 48}},
    {REGID_R4SiSetIndicator, K::SetInt, 3, DEVSUBSTATE_R4SiSetIndicator, "SetIndicator", SiEvSetIndicatorSuccess,
     {33, 34, 35}, R::None, {}},
    {REGID_R4SiGetIndicatorState, K::GetInt, 2, DEVSUBSTATE_R4SiGetIndicatorState, "GetIndicator",
     SiEvGetIndicatorSuccess, {36, 37, 38}, R::IndicatorState, {49, 50, 51}},
    {REGID_R4SiGetIndicatorColor, K::GetInt, 2, DEVSUBSTATE_R4SiGetIndicatorColor, "GetIndicator",
     SiEvGetIndicatorSuccess, {39, 40, 41}, R::IndicatorColor, {49, 50, 51}},
    {REGID_R4SiDisplayClear, K::SetInt, 1, DEVSUBSTATE_R4SiDisplayClear, "DisplayClear", SiEvDisplayClearSuccess,
     {46, 47, 48}, R::None, {}},
    {REGID_R4SiSetDisplayActivePage, K::SetInt, 0, DEVSUBSTATE_R4SiSetDisplayActivePage, "SetDisplayActivePage",
     SiEvSetDisplayActivePageSuccess, {49, 50, 51}, R::None, {}},
    {REGID_R4SiSetDisplayText, K::SetStr, 0, DEVSUBSTATE_R4SiSetDisplayText, "SetDisplayText",
     SiEvSetDisplayTextSuccess, {52, 53, 54}, R::None, {}},
    {REGID_R4SiGetDisplayText, K::GetStr, 1, DEVSUBSTATE_R4SiGetDisplayText, "GetDisplayText",
     SiEvGetDisplayTextSuccess, {56, 57, 58}, R::Text, {55, 56, 57}},
    {REGID_R4SiGetDisplayCursorPosCurrentRow, K::GetInt, 1, DEVSUBSTATE_R4SiGetDisplayCursorPosCurrentRow,
     "GetDisplayCursorPos", SiEvGetDisplayCursorPosSuccess, {59, 60, 61}, R::CursorRow, {63, 64, 65}},
    {REGID_R4SiGetDisplayCursorPosCurrentCol, K::GetInt, 1, DEVSUBSTATE_R4SiGetDisplayCursorPosCurrentCol,
     "GetDisplayCursorPos", SiEvGetDisplayCursorPosSuccess, {75, 76, 77}, R::CursorCol, {63, 64, 65}},
    {REGID_R4SiSetCallTimer, K::SetInt, 3, DEVSUBSTATE_R4SiSetCallTimer, "SetCallTimer", SiEvSetCallTimerSuccess,
     {63, 64, 65}, R::None, {}},
    {REGID_R4SiSetCallerId, K::SetStr, 0, DEVSUBSTATE_R4SiSetCallerId, "SetCallerId", SiEvSetCallerIdSuccess,
     {66, 67, 68}, R::None, {}},
    {REGID_R4SiGetSoftKeyText, K::GetStr, 2, DEVSUBSTATE_R4SiGetSoftKeyText, "GetSoftKeyText",
     SiEvGetSoftKeyTextSuccess, {69, 70, 71}, R::Text, {58, 59, 60}},
    {REGID_R4SiSetSoftKeyText, K::SetStr, 1, DEVSUBSTATE_R4SiSetSoftKeyText, "SetSoftKeyText",
     SiEvSetSoftKeyTextSuccess, {72, 73, 74}, R::None, {}},
};

// Warnings of the set operations' completions.
constexpr int kUnexpectedSuccess = 52, kUnexpectedFailure = 53, kFailedToComplete = 54;

// The length check comes first, so an event with too little data reads as 0 and not past its end:
// offset 4 needs a Length of at least 8. memcpy also spares Data any alignment need.
int32_t Word(const CSrlEvent& e, size_t offset) {
  int32_t w = 0;
  if (e.Length >= static_cast<int32_t>(offset + sizeof w)) std::memcpy(&w, e.Data + offset, sizeof w);
  return w;
}

// The completion data's answer for the read that runs.
bool ResultOf(const Op& op, const CSrlEvent& e, int* value, char* text, size_t size) {
  // Without data there is nothing to read; the outputs stay untouched and OnCompletion completes
  // the read as failed.
  if (e.Length <= 0) return false;
  // Only FirstWord and KeyState go through SiShown and can turn the library's "not given" into -1;
  // indicator and cursor words are passed on as they came.
  switch (op.result) {
    case R::FirstWord: *value = SiShown(Word(e, 0)); return true;
    case R::KeyState: *value = SiShown(Word(e, offsetof(SI_KEYSTATE, eState))); return true;
    case R::IndicatorState: *value = Word(e, offsetof(SI_INDICATOR, eState)); return true;
    case R::IndicatorColor: *value = Word(e, offsetof(SI_INDICATOR, eColor)); return true;
    case R::CursorRow: *value = Word(e, offsetof(SI_CURSORPOS, iCurrentRow)); return true;
    case R::CursorCol: *value = Word(e, offsetof(SI_CURSORPOS, iCurrentCol)); return true;
    case R::Text: {
      // The event's text need not end in a zero: strnlen stops at Length, and the result is cut to
      // size - 1 to leave room for the terminator. A size of 0 would wrap around, so the caller
      // must pass at least 1.
      const size_t n = std::min<size_t>(strnlen(reinterpret_cast<const char*>(e.Data), static_cast<size_t>(e.Length)),
                                        size - 1);
      std::memcpy(text, e.Data, n);
      text[n] = '\0';
      return true;
    }
    default: return false;
  }
}

}  // namespace

// Both id and kind must match, so a REGID used through the wrong kind of call gets nullptr:
// REGID_R4SiSetVolume asked through DoGetInt finds no row and ends in Refuse with code 245. The
// pointer leads into the constant table and stays valid.
const CR4SiTrunk::AsyncOp* FindAsyncOp(REGID id, AsyncKind kind) {
  for (const Op& op : kOps)
    if (op.id == id && op.kind == kind) return &op;
  return nullptr;
}

// This only gets the operation under way; its outcome comes through OnCompletion. The caller must
// already have checked the index count against op.indexes, since CallVendor reads that many.
bool CR4SiTrunk::StartAsync(const AsyncOp& op, const int* indexes, int value, const char* text, int* intResult,
                            char* strResult, int size, int* needed) {
  if (GetSubState() != DEVSUBSTATE_None)
    return SIGSERR(), Err(op.codes[0], "SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
  // The sub-state is claimed before the vendor call: OnCompletion takes an event for the running
  // operation only if the sub-state matches, so setting it afterwards could leave an early
  // completion reported as unexpected.
  if (!SetSubState(op.subState)) return SIGSERR(), Err(op.codes[1], "Cannot set %s", DevSubStateToStr(op.subState));
  if (!CallVendor(op, indexes, value, text)) {
    // A refused call leaves nothing running to free the sub-state later, so it is given back here;
    // otherwise later starts would stop at the busy check.
    SetSubState(DEVSUBSTATE_None);
    return SIGSERR(), ApiErr(op.codes[2]);
  }
  switch (op.kind) {
    case AsyncKind::GetInt: return SetAsyncResultInt(intResult);
    case AsyncKind::GetStr: return SetAsyncResultStr(strResult, size, needed);
    default: return SetAsyncCompletion();
  }
}

// The vendor call of an operation in asynchronous mode; false when refused.
bool CR4SiTrunk::CallVendor(const AsyncOp& op, const int* ix, int value, const char* text) {
  constexpr int kMode = Enum_AsyncMode;
  // Indexes the row does not declare become 0 and ix is not read for them, so ix may be null when
  // op.indexes is 0.
  const int i0 = op.indexes > 0 ? ix[0] : 0, i1 = op.indexes > 1 ? ix[1] : 0, i2 = op.indexes > 2 ? ix[2] : 0;
  int r = -1;
  switch (op.id) {
    case REGID_ScBusListenSlot: r = si_Listen(m_handle, static_cast<unsigned long>(value), kMode); break;
    case REGID_R4SiSetLocalAudioRoute: {
      SI_LOCALAUDIOROUTE route{SiValue(i0), SiValue(value)};
      r = si_SetLocalAudioRoute(m_handle, &route, kMode);
      break;
    }
    case REGID_R4SiGetLocalAudioRoute: {
      SI_LOCALAUDIOROUTE route{SiValue(i0), 0};
      r = si_GetLocalAudioRoute(m_handle, &route, kMode);
      break;
    }
    case REGID_R4SiSetParm: {
      // Every parameter carries the caller's value (the library reads the word).
      m_parmWord = SiValue(value);
      // parm points at a member and not at a local, so the word outlives this method while the
      // operation runs.
      SI_PARM parm{SiValue(i0), sizeof m_parmWord, &m_parmWord};
      r = si_SetParm(m_handle, &parm, kMode);
      break;
    }
    case REGID_R4SiSendAlert: r = si_SendAlert(m_handle, SiValue(value), kMode); break;
    case REGID_R4SiSetVolume: {
      SI_VOLUME v{SiValue(i0), value};
      r = si_SetVolume(m_handle, &v, kMode);
      break;
    }
    case REGID_R4SiGetVolume: {
      SI_VOLUME v{SiValue(i0), 0};
      r = si_GetVolume(m_handle, &v, kMode);
      break;
    }
    case REGID_R4SiSetSensitivity: {
      SI_SENSITIVITY v{SiValue(i0), value};
      r = si_SetSensitivity(m_handle, &v, kMode);
      break;
    }
    case REGID_R4SiGetSensitivity: {
      SI_SENSITIVITY v{SiValue(i0), 0};
      r = si_GetSensitivity(m_handle, &v, kMode);
      break;
    }
    case REGID_R4SiGetKeyState: {
      SI_KEYSTATE k{static_cast<uint32_t>(i0), 0, 0};
      r = si_GetKeyState(m_handle, &k, kMode);
      break;
    }
    case REGID_R4SiSetIndicator: {
      SI_INDICATOR ind{static_cast<uint32_t>(i0), SiValue(i1), i2, value};
      r = si_SetIndicator(m_handle, &ind, kMode);
      break;
    }
    case REGID_R4SiGetIndicatorState:
    case REGID_R4SiGetIndicatorColor: {
      // State and colour are two REGIDs over one vendor call; the row's result tells ResultOf
      // which word of the answer to take, and the sub-state tells OnCompletion which of the two is
      // running.
      SI_INDICATOR ind{static_cast<uint32_t>(i0), i1, 0, 0};
      r = si_GetIndicator(m_handle, &ind, kMode);
      break;
    }
    case REGID_R4SiDisplayClear: r = si_DisplayClear(m_handle, i0, value, kMode); break;
    case REGID_R4SiSetDisplayActivePage: r = si_SetDisplayActivePage(m_handle, value, kMode); break;
    case REGID_R4SiSetDisplayText:
      // The text is copied into the device, so the operation does not depend on the caller's
      // string after this call. A text that Ovstrcpy refuses returns false without a vendor call,
      // and StartAsync then frees the sub-state and reports codes[2].
      if (!Ovstrcpy(m_displayText, text, kDisplaySize)) return false;
      // Page, row, column and attribute in m_display come from earlier DoSetInt calls; here only
      // the length is brought in line with the new text.
      m_display.iLen = static_cast<int32_t>(std::strlen(m_displayText));
      r = si_SetDisplayText(m_handle, &m_display, kMode);
      break;
    case REGID_R4SiGetDisplayText:
      m_display.iLen = i0;
      r = si_GetDisplayText(m_handle, &m_display, kMode);
      break;
    case REGID_R4SiGetDisplayCursorPosCurrentRow:
    case REGID_R4SiGetDisplayCursorPosCurrentCol: {
      SI_CURSORPOS pos{i0, 0, 0};
      r = si_GetDisplayCursorPos(m_handle, &pos, kMode);
      break;
    }
    case REGID_R4SiSetCallTimer: {
      SI_CALLTIMER t{SiValue(i0), SiValue(i1), SiValue(i2), static_cast<uint32_t>(value)};
      r = si_SetCallTimer(m_handle, &t, kMode);
      break;
    }
    case REGID_R4SiSetCallerId:
      // Only the number arrives with this call; DoSetStr stores month, day, hour, minute and name
      // in m_callerId, so those must be set first to go out with it.
      if (!Ovstrcpy(m_callerId.number, text, sizeof m_callerId.number)) return false;
      r = si_SetCallerId(m_handle, &m_callerId, kMode);
      break;
    case REGID_R4SiGetSoftKeyText: {
      SI_SOFTKEYTEXT t{static_cast<uint32_t>(SiValue(i0)), i1, m_softKeyText};
      r = si_GetSoftKeyText(m_handle, &t, kMode);
      break;
    }
    case REGID_R4SiSetSoftKeyText: {
      if (!Ovstrcpy(m_softKeyText, text, kDisplaySize)) return false;
      SI_SOFTKEYTEXT t{static_cast<uint32_t>(SiValue(i0)), static_cast<int32_t>(std::strlen(m_softKeyText)),
                       m_softKeyText};
      r = si_SetSoftKeyText(m_handle, &t, kMode);
      break;
    }
    // A row added to kOps needs a case here too: without one its start fails with codes[2].
    default: return false;
  }
  return r >= 0;
}

// A completion event of the operation table; *handled false for other events.
bool CR4SiTrunk::OnCompletion(const CSrlEvent& event, bool* handled) {
  const Op* op = nullptr;
  bool success = false;
  // Rows can share an event: indicator state and colour both use SiEvGetIndicatorSuccess. The
  // first match is kept as a fallback, and a later one replaces it only if its sub-state is the
  // current one. So with the colour read running, the state row matches first and the colour row
  // then takes over.
  for (const Op& row : kOps) {
    const bool s = row.success == event.Type, f = row.success + SiEvFailOffset == event.Type;
    if (!s && !f) continue;
    if (!op || row.subState == GetSubState()) op = &row, success = s;
  }
  *handled = op != nullptr;
  if (!op) return true;
  const bool running = op->subState == GetSubState();
  const bool read = op->kind == AsyncKind::GetInt || op->kind == AsyncKind::GetStr;
  const char* outcome = success ? "Success" : "Fail";
  if (!running) {
    // An event whose sub-state is not the current one is warned about and completes nothing. A
    // stray GetVolume failure warns with 41 from its row, a stray SetVolume failure with the
    // shared 53.
    const int code = read ? op->warnings[success ? 0 : 1] : success ? kUnexpectedSuccess : kUnexpectedFailure;
    SIERR(), Warn(code, "Got unexpected SiEv%s%s", op->stem, outcome);
    return true;
  }
  // Freed before the completion is reported, on success and failure alike, so the device no longer
  // counts as busy when OperationComplete runs.
  SetSubState(DEVSUBSTATE_None);
  if (!success) {
    SIERR(), Warn(read ? op->warnings[2] : kFailedToComplete, "si_%s failed to complete", op->stem);
    return OperationComplete(false);
  }
  if (!read) return OperationComplete(true);
  int value = 0;
  char text[kDisplaySize + 1] = {};
  if (!ResultOf(*op, event, &value, text, sizeof text)) return OperationComplete(false);
  // The key state answer carries two values but the read returns one; the duration is kept for a
  // later DoGetInt of REGID_R4SiGetKeyStateMsDuration, which needs no vendor call.
  if (op->result == AsyncResult::KeyState) m_lastKeyStateDuration = Word(event, offsetof(SI_KEYSTATE, iMsDuration));
  return op->kind == AsyncKind::GetStr ? OperationCompleteStr(true, text) : OperationCompleteInt(true, value);
}
