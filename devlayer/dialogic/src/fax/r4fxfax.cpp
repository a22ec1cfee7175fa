// CR4FxFax: construction, open and close, reset and abort, availability,
// listening and the channel's events.
#include "r4fxfax.h"

#include <cstring>
#include <iterator>

#include "faxinternal.h"
#include "srlevent.h"
#include "velim/busutil.h"
#include "velim/enum_names.h"
#include "velim/multicast.h"
#include "velim/routerinfo.h"

namespace {
constexpr long kAttrFailure = -1;
constexpr long kFaxIdle = 1;
constexpr long kPollRequested = 3;  // last phase D command: the far end asks to be polled
}  // namespace

CR4FxFax::CR4FxFax() { Initialise(); }

CR4FxFax::~CR4FxFax() {
  // The channel goes first, because a font file still open here belongs to a load that has not
  // reported its end.
  CloseHandle();
  if (m_fontFileHandle != -1) dx_fileclose(m_fontFileHandle);
}

// Runs at construction and again in DoAvailable, so layout and font settings made through DoSetInt
// fall back to these defaults when the device becomes available.
void CR4FxFax::Initialise() {
  // In field order: page length 110, pad 1, top and bottom margins 2, left and right 3, line
  // spacing 2, font 0, tab stops 8, then units and flags 0.
  m_layout = {110, 1, 2, 2, 3, 3, 2, 0, 8, 0, 0};
  m_fontLoadPending = false;
  m_fontFileHandle = -1;
  m_font0 = FontDescription{16, 14, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, {}};
  m_font3 = FontDescription{12, 10, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, {}};
  m_lastEventType = 0;
}

bool CR4FxFax::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

bool CR4FxFax::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

bool CR4FxFax::GetSrlHandleForDevConnect(long* handle) {
  *handle = m_handle;
  return true;
}

// Takes the caller's line, so the state change is recorded where it was decided and not here.
bool CR4FxFax::Idle(int line) { return SetState(DEVSTATE_Idle, true, "R4FxFax", line); }

bool CR4FxFax::Disabled(int code, const char* source) {
  return ErrStore(source, __LINE__), Err(code, "%s", kFxDisabled);
}

// The user pointer is the object AttachHandle registered.
void CR4FxFax::OnSrlEvent(void* user, const CSrlEvent& event) {
  CDev::StaticOnTechEvent(static_cast<CR4FxFax*>(user), event);
}

bool CR4FxFax::ReadChannelName(int code, const char* source) {
  // The first call passes no buffer and only learns the length; the name is read once it is known
  // to fit m_name.
  int needed = 0;
  if (!GetDevStr(REGID_DialogicDevName, nullptr, 0, &needed)) return false;
  if (needed > kNameSize)
    return ErrStore(source, __LINE__),
           Err(code, "DevName in Profile is %d bytes long, must be less than %d bytes", needed, kNameSize);
  return GetDevStr(REGID_DialogicDevName, m_name, kNameSize, &needed);
}

bool CR4FxFax::AttachHandle() {
  return m_srl.Attach(&CR4FxFax::OnSrlEvent, this, m_handle, kFxEventTypes,
                      static_cast<int>(std::size(kFxEventTypes)));
}

void CR4FxFax::CloseHandle() {
  // A negative handle means closed, so repeated calls do no harm. Events are detached before the
  // close, while the handle is still valid.
  if (m_handle < 0) return;
  m_srl.Detach();
  fx_close(m_handle);
  m_handle = -1;
}

// A failed query also sets *busy, since -1 is not the idle value; callers that must tell the two
// apart look at the result.
bool CR4FxFax::CheckBusy(bool* busy, bool report) {
  const long state = ATFX_STATE(m_handle);
  *busy = state != kFaxIdle;
  if (state != kAttrFailure) return true;
  if (report) FXERR(), ApiErr(33);
  return false;
}

bool CR4FxFax::DoOpen() {
  if (m_disabled) return Disabled(44);
  if (!ReadChannelName(3, "R4FxFax")) return false;
  m_handle = fx_open(m_name, 0);
  if (m_handle < 0) return m_handle = -1, false;
  // From here the channel is open, and every failing step has to close it again.
  auto fail = [this] {
    CloseHandle();
    return false;
  };
  if (!AttachHandle()) return fail();
  bool busy = false;
  if (!CheckBusy(&busy, true)) return fail();
  if (busy) return FXERR(), Err(4, "Device %s is busy (in use)", m_name), fail();
  if (!R4ScBusFloatingSlotRefresh(TECHTYPE_R4FxFax, GetTechIndex(), m_handle, fx_getxmitslot)) return fail();
  if (!Idle(__LINE__)) return fail();
  return true;
}

bool CR4FxFax::DoClose() {
  if (m_disabled) return Disabled(43);
  CloseHandle();
  return SetState(DEVSTATE_Closed, true, "R4FxFax", __LINE__);
}

bool CR4FxFax::DoUnavailable() {
  // A disabled device has already given up its handle in SwitchDevice.
  if (!m_disabled) CloseHandle();
  return SetState(DEVSTATE_Unavailable, true, "R4FxFax", __LINE__);
}

bool CR4FxFax::DoAvailable() {
  // The switch-off outlasts a spell of unavailability: the device turns Idle without opening the
  // channel, until SwitchDevice enables it.
  if (m_disabled) return Idle(__LINE__);
  Initialise();
  return DoOpen();
}

bool CR4FxFax::DoReset() {
  if (m_disabled) return Disabled(46);
  bool busy = true;
  // When the state cannot be read, busy is assumed, so the stop is sent rather than left out.
  if (!CheckBusy(&busy, false)) busy = true;
  if (busy) fx_stopch(m_handle, EV_SYNC);
  // The synchronous stop has returned by now, so a channel still busy is worth a warning, but the
  // reset ends in Idle all the same.
  if (CheckBusy(&busy, false) && busy) FXERR(), Warn(41, "Device still busy after fx_stopch");
  return Idle(__LINE__);
}

bool CR4FxFax::DoAbort() {
  if (m_disabled) return Disabled(47);
  // Only starts the stop; the command ends when a later fax event takes OnSrl to Idle.
  if (fx_stopch(m_handle, EV_ASYNC) != 0) return FXERR(), ApiErr(5);
  return true;
}

bool CR4FxFax::DoListen(TECHTYPE tech, int index) {
  if (m_disabled) return Disabled(60);
  CRouterInfo* info = nullptr;
  if (!GetRouterInfo(&info)) return false;
  auto* sc = dynamic_cast<CScBusRouterInfo*>(info);
  if (!sc) return FXERR(), Err(38, "RouterInfo not SC Bus");
  int slot = -1;
  if (!sc->GetScBusTransmitSlot(tech, index, &slot)) return false;
  // SC_TSINFO carries a count and a pointer, so the slot needs a 32-bit variable that lives
  // through the call.
  int32_t ts = slot;
  SC_TSINFO slots{1, &ts};
  if (fx_listen(m_handle, &slots) != 0) return FXERR(), ApiErr(39);
  return OperationCompleteListen(true);
}

bool CR4FxFax::DoUnlisten() {
  if (m_disabled) return Disabled(61);
  if (fx_unlisten(m_handle) != 0) return FXERR(), ApiErr(40);
  return OperationCompleteUnlisten(true);
}

bool CR4FxFax::DoEventNotify(const CEvent& event) {
  if (m_disabled) return Disabled(45);
  const DEVSTATE state = GetState();
  // Late events of a device going or gone out of service are dropped without touching its state.
  if (state == DEVSTATE_GoingUnavailable || state == DEVSTATE_Unavailable) return true;
  if (dynamic_cast<const CMulticastEvent*>(&event)) return true;
  auto* srl = dynamic_cast<const CSrlEvent*>(&event);
  if (!srl) return FXERR(), Err(1, "Event pointer is NULL");
  // Noted before handling, so REGID_R4FxLastEventType also reports events that lead to an error.
  m_lastEventType = srl->Type;
  return OnSrl(*srl);
}

// Ends the load begun by LoadFontFile: the file had to stay open until now, and the waiting
// command gets its result here.
bool CR4FxFax::EndFontLoad(bool ok) {
  m_fontLoadPending = false;
  dx_fileclose(m_fontFileHandle);
  m_fontFileHandle = -1;
  return OperationComplete(ok);
}

bool CR4FxFax::OnSrl(const CSrlEvent& event) {
  const DEVSTATE state = GetState();
  switch (event.Type) {
    case TFX_FAXSEND:
      return Idle(__LINE__);
    case TFX_FAXRECV:
      // A receive whose last phase D command is 3 ends in Polled instead of Idle; the state test
      // keeps this from applying to an abort or reset.
      if (state == DEVSTATE_Receiving && ATFX_PHDCMD(m_handle) == kPollRequested)
        return SetState(DEVSTATE_Polled, true, "R4FxFax", __LINE__);
      return Idle(__LINE__);
    case TFX_FAXERROR:
      // While a font load is pending the error is taken as the load's, so the command fails and
      // the device state stays as it is.
      if (m_fontLoadPending) return FXERR(), ApiErr(42), EndFontLoad(false);
      return Idle(__LINE__);
    case TFX_PHASEB:
    case TFX_PHASED:
      // Phase events only mark progress, so during a transfer, abort or reset they change nothing;
      // in other states they lead to a reset.
      if (state == DEVSTATE_Aborting || state == DEVSTATE_Resetting || state == DEVSTATE_Sending ||
          state == DEVSTATE_Receiving)
        return true;
      FXERR(), Err(2, "Unexpected TFX_PHASE, state=%s", DevStateToStr(state));
      return ResetOnBadState("Unexpected TFX_PHASE, state=%s", DevStateToStr(state));
    case TFX_FONTLOADED:
      // Without a pending load the event is ignored and counts as handled.
      return !m_fontLoadPending || EndFontLoad(true);
    default:
      return ResetOnError("CR4FxFax::DoEventNotify (m_lType)");
  }
}
