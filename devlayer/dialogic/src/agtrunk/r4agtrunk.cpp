// CR4AgTrunk: open and close of the channel, reset and abort, the hook,
// listening, and the call commands.
#include "r4agtrunk.h"

#include <cstdio>

#include "agtrunkinternal.h"
#include "srlevent.h"
#include "vendor/srl.h"
#include "vendor/voice.h"
#include "velim/profile.h"
#include "velim/routerinfo.h"

namespace {
// The channel's events: completions of the hook and channel status.
constexpr int kAgEventTypes[] = {TDX_SETHOOK, TDX_CST};
}  // namespace

// Closes the channel directly instead of through DoClose, so no state change is requested on an
// object being destroyed. CloseChannel does nothing when the handle is already -1.
CR4AgTrunk::~CR4AgTrunk() {
  if (GetState() != DEVSTATE_Closed) CloseChannel();
}

bool CR4AgTrunk::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  // One factory serves every analog trunk. It is static, so callers receive a pointer they must
  // not delete.
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

bool CR4AgTrunk::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

// Asks for a media resource because dialling and call analysis run on a voice channel, as
// NeedMediaForDial and NeedMediaForCPA also answer.
bool CR4AgTrunk::GetDependentServerResType(RESTYPE* res) {
  *res = RESTYPE_Media;
  return true;
}

// The user pointer is the "this" that OpenChannel gave to Attach, so the cast must name the same
// class.
void CR4AgTrunk::OnSrlEvent(void* user, const CSrlEvent& event) {
  CDev::StaticOnTechEvent(static_cast<CR4AgTrunk*>(user), event);
}

bool CR4AgTrunk::Request(DEVSTATE state, bool success, int line) { return SetState(state, success, "R4AgTrunk", line); }

CR4AgTrunk::Activity CR4AgTrunk::ReadActivity() {
  Activity a;
  const long state = ATDX_STATE(m_handle);
  // On failure the other flags keep their false defaults and look like an idle channel; DoOpen
  // therefore tests ok first.
  if (state == -1) {
    AGERR(), ApiErr(10);
    a.ok = false;
    return a;
  }
  // CS_HOOK sets hookSwitching alone, CS_DIAL sets both dialling and busy, and CS_IDLE sets none.
  // A hook switch is kept out of busy because DoReset treats it differently.
  a.hookSwitching = state == CS_HOOK;
  a.dialling = state == CS_DIAL || state == CS_CALL;
  a.busy = state != CS_IDLE && state != CS_HOOK;
  return a;
}

bool CR4AgTrunk::ReadLineStatus(long* status) {
  *status = ATDX_LINEST(m_handle);
  // The status is a bit mask, but -1 is the library's failure value and must be ruled out before
  // bits are tested.
  if (*status == -1) return AGERR(), ApiErr(11);
  return true;
}

// A set RLS_HOOK bit means on hook. When the read fails, the output is left untouched.
bool CR4AgTrunk::ReadLineOnHook(bool* onHook) {
  long status = 0;
  if (!ReadLineStatus(&status)) return false;
  *onHook = (status & RLS_HOOK) != 0;
  return true;
}

bool CR4AgTrunk::OpenChannel() {
  m_handle = dx_open(m_name, 0);
  if (m_handle < 0) {
    m_handle = -1;
    return AGERR(), ApiErr(2);
  }
  // Without its events the channel is useless, as hook completions would never arrive. A failed
  // attach therefore closes the handle and restores -1, so that no later close uses it again.
  if (m_srl.Attach(&CR4AgTrunk::OnSrlEvent, this, m_handle, kAgEventTypes,
                   static_cast<int>(std::size(kAgEventTypes))))
    return true;
  dx_close(m_handle);
  m_handle = -1;
  return false;
}

void CR4AgTrunk::CloseChannel() {
  // Makes a second close harmless, which the failure path of DoOpen and the destructor rely on.
  if (m_handle < 0) return;
  // Events are detached while the handle is still valid. A failing dx_close gives only a warning,
  // and the handle is forgotten either way.
  m_srl.Detach();
  if (!m_skipClose && dx_close(m_handle) != 0) AGERR(), Warn(24, "%s", "");
  m_handle = -1;
}

// Failures here are no reason to refuse the line.
void CR4AgTrunk::SetBoardParameter() {
  int board = 0;
  if (!GetDevInt(REGID_BoardIndex, &board)) return;
  char name[kAgNameSize];
  // The parameter belongs to the board, so the board device is opened just for this call: board
  // index 2 gives "dxxxB2".
  std::snprintf(name, sizeof name, "dxxxB%d", board);
  const int handle = dx_open(name, 0);
  if (handle < 0) return;
  int value = kAgBoardParmValue;
  dx_setparm(handle, kAgBoardParm, &value);
  dx_close(handle);
}

bool CR4AgTrunk::SetUpCallerId() {
  bool ani = false, dnis = false;
  if (!GetDevBool(REGID_ANISupported, &ani) || !GetDevBool(REGID_DNISSupported, &dnis)) return false;
  // With neither ANI nor DNIS in the profile, caller ID stays in the off mode that DoOpen has just
  // set.
  if (!ani && !dnis) return true;
  int on = 1;
  if (dx_setparm(m_handle, kAgCallerIdEnableParm, &on) != 0) return AGERR(), ApiErr(16);
  int mode = 2;
  if (dx_setparm(m_handle, kAgCallerIdModeParm, &mode) != 0) return AGERR(), ApiErr(17);
  return true;
}

// A profile without the entry (the scan writes none) keeps the default.
bool CR4AgTrunk::ReadOnHookDelay() {
  bool exists = false;
  CTechProfile profile;
  if (!profile.DevIdExists(TECHTYPE_R4AgTrunk, GetTechIndex(), REGID_OnHookDelayMs, &exists)) return false;
  // Restores the default explicitly, so a value read at an earlier open of the same object does
  // not survive.
  if (!exists) m_onHookDelayMs = kAgDefaultOnHookDelayMs;
  return !exists || GetDevInt(REGID_OnHookDelayMs, &m_onHookDelayMs);
}

bool CR4AgTrunk::DoOpen() {
  if (!ReadOnHookDelay()) return false;
  int needed = 0;
  // A null buffer of size 0 only asks for the length, so an overlong name is reported before
  // anything is copied or opened.
  if (!GetDevStr(REGID_DialogicDevName, nullptr, 0, &needed)) return false;
  if (needed > kAgNameSize)
    return AGERR(), Err(1, "DevName in Profile is %d bytes long, must be less than %d bytes", needed, kAgNameSize);
  if (!GetDevStr(REGID_DialogicDevName, m_name, kAgNameSize, &needed) || !OpenChannel()) return false;
  // From here on the channel is open, so each failure has to go through this helper, which closes
  // it and returns false.
  auto fail = [this] {
    CloseChannel();
    return false;
  };
  const Activity activity = ReadActivity();
  if (!activity.ok) return fail();
  // Only a hook switch or a dial refuses the open; other activity, such as playing, sets busy but
  // is let through.
  if (activity.hookSwitching || activity.dialling)
    return AGERR(), Err(3, "Device %s is busy (in use)", m_name), fail();
  bool onHook = false;
  if (!ReadLineOnHook(&onHook)) return fail();
  if (dx_setevtmsk(m_handle, kAgOpenEventMask) != 0) return AGERR(), ApiErr(4), fail();
  SetBoardParameter();
  // Caller ID is switched off first and SetUpCallerId then sets mode 2 if the profile supports it.
  // The reverse order would switch it off again.
  int mode = 1;
  if (dx_setparm(m_handle, kAgCallerIdModeParm, &mode) != 0) return AGERR(), ApiErr(22), fail();
  if (!SetUpCallerId()) return fail();
  // A line already on hook is idle at once. Otherwise the open returns while the hook is still
  // switching, and the substate records that the open is waiting for it.
  if (onHook) return Request(DEVSTATE_Idle, true, __LINE__) || fail();
  if (!GoOnHook()) return fail();
  return SetSubState(DEVSUBSTATE_R4AgTrunkOpeningGoingOnHook);
}

bool CR4AgTrunk::DoClose() {
  CloseChannel();
  return Request(DEVSTATE_Closed, true, __LINE__);
}

bool CR4AgTrunk::DoReset() {
  ClearCallerIdFlags();
  const Activity activity = ReadActivity();
  // A hook switch in progress finishes the reset through its completion. A
  // dial is stopped here and the line then put on hook: its completion goes
  // to the voice channel's handle, never to this one.
  if (activity.hookSwitching) {
    dx_stopch(m_handle, EV_ASYNC);
    return true;
  }
  // Stops synchronously, so that the activity has ended before the line status is read and the
  // hook is switched.
  if (activity.busy) dx_stopch(m_handle, EV_SYNC);
  bool onHook = false;
  if (!ReadLineOnHook(&onHook)) return false;
  if (onHook) return Request(DEVSTATE_Idle, true, __LINE__);
  // A hook switch that cannot start has no completion to wait for, so the reset is ended here as
  // unsuccessful.
  if (!GoOnHook()) return Request(DEVSTATE_Idle, false, __LINE__);
  return true;
}

// If the line never went off hook there is nothing to undo, and the abort succeeds without
// touching it.
bool CR4AgTrunk::DoAbort() { return !m_wentOffHook || GoOnHook(); }

// True means only that the switch has started; its end arrives later as a TDX_SETHOOK event.
// GoOnHook works the same way.
bool CR4AgTrunk::GoOffHook() {
  if (dx_sethook(m_handle, DX_OFFHOOK, EV_ASYNC) != 0) return AGERR(), ApiErr(13);
  return true;
}

bool CR4AgTrunk::GoOnHook() {
  if (dx_sethook(m_handle, DX_ONHOOK, EV_ASYNC) != 0) return AGERR(), ApiErr(12);
  return true;
}

void CR4AgTrunk::ClearCallerIdFlags() { m_aniAvailable = m_dnisAvailable = m_callerNameAvailable = false; }

bool CR4AgTrunk::DoListen(TECHTYPE tech, int index) {
  CRouterInfo* info = nullptr;
  if (!GetRouterInfo(&info)) return false;
  // The cast yields null for any other kind of router, whose slots ag_listen could not use.
  auto* sc = dynamic_cast<CScBusRouterInfo*>(info);
  if (!sc) return AGERR(), Err(18, "Incompatible RouterInfo - not SC Bus");
  int slot = -1;
  if (!sc->GetScBusTransmitSlot(tech, index, &slot)) return false;
  // SC_TSINFO takes a count and a pointer to the slots, so the single slot needs a 32-bit variable
  // of its own.
  int32_t ts = slot;
  SC_TSINFO slots{1, &ts};
  if (ag_listen(m_handle, &slots) != 0) return AGERR(), ApiErr(19);
  // No event follows ag_listen, so the operation is completed here; DoUnlisten does likewise.
  return OperationCompleteListen(true);
}

bool CR4AgTrunk::DoUnlisten() {
  if (ag_unlisten(m_handle) != 0) return AGERR(), ApiErr(20);
  return OperationCompleteUnlisten(true);
}

// ---- media partner ----

bool CR4AgTrunk::NeedMediaForDial(bool* need) { return *need = true; }
// The assignment also yields the return value: true is both the answer and the success.
bool CR4AgTrunk::NeedMediaForCPA(bool* need) { return *need = true; }

bool CR4AgTrunk::NeedMediaForIncomingCall(bool* need) {
  *need = false;
  return true;
}

// ---- call commands ----

bool CR4AgTrunk::DoCall() {
  // Drops the previous call's caller details, and the off-hook mark too, so that an early abort
  // does not act on an old one.
  ClearCallerIdFlags();
  m_wentOffHook = false;
  return GoOffHook();
}

bool CR4AgTrunk::DoTransfer(long) { return AGERR(), Err(14, "Transfer not supported"); }
bool CR4AgTrunk::DoHold() { return AGERR(), Err(26, "Hold not supported"); }
bool CR4AgTrunk::DoRetrieve() { return AGERR(), Err(27, "Retrieve not supported"); }
// Unlike DoCall, this keeps the caller ID flags, since they describe the call being answered.
bool CR4AgTrunk::DoAccept() { return GoOffHook(); }

// The line goes on ringing until the caller gives up.
bool CR4AgTrunk::DoReject() {
  ClearCallerIdFlags();
  return Request(DEVSTATE_Idle, true, __LINE__);
}

bool CR4AgTrunk::DoDisconnect() {
  ClearCallerIdFlags();
  return GoOnHook();
}

// Holding the line off hook makes it busy to callers until DoUnBlock puts it back.
bool CR4AgTrunk::DoBlock() { return GoOffHook(); }
bool CR4AgTrunk::DoUnBlock() { return GoOnHook(); }
// The board tells of a call with one ring event, which may have come before
// calls were enabled: the line is looked at once they are (or, when the
// trunk is not idle yet, once it is).
bool CR4AgTrunk::DoEnableIncomingCalls() {
  return GetState() != DEVSTATE_Idle || PostTechMsg(kAgLookForRingMsg, 0, 0);
}
// Leaves the board's event mask as DoOpen set it, so rings are still reported to the trunk.
bool CR4AgTrunk::DoDisableIncomingCalls() { return true; }
