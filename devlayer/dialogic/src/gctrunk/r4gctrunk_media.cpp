// CR4GcTrunk: the voice channel as media partner, call progress through it,
// listening on the SC bus and the technology timers.
#include "gcinternal.h"
#include "r4dxmedia.h"
#include "r4gctrunk.h"
#include "velim/enum_names.h"
#include "velim/routerinfo.h"

bool CR4GcTrunk::DoAttachMedia(CMediaDev* media) { return AttachVoiceChannel(media); }
bool CR4GcTrunk::DoDetachMedia(CMediaDev*) { return DetachVoiceChannel(); }

// Keeps at most one voice channel attached, with its handle in m_attachedVoice and -1 for none.
// Where attaching is not supported it reports success and leaves everything as it was.
bool CR4GcTrunk::AttachVoiceChannel(CMediaDev* media) {
  if (!m_attachSupported) return true;
  auto* dx = dynamic_cast<CR4DxMedia*>(media);
  if (!dx) return GCERR(), Err(84, "Bad media: only R4Dx media can be attached");
  long voice = -1;
  // The new handle is fetched before the old channel is let go, so a failure here leaves the
  // present attachment in place.
  if (!dx->GetSrlHandleForDevConnect(&voice)) return false;
  if (m_attachedVoice >= 0 && !DetachVoiceChannel()) return GCERR(), Err(85, "Cannot GcDetach current media");
  // If this fails, m_attachedVoice is already -1, because a former channel was detached just
  // above.
  if (gc_Attach(GetLineDevHandle(), static_cast<int>(voice), kGcSync) != 0) return GCERR(), ApiErr(86);
  m_attachedVoice = static_cast<int>(voice);
  // Call progress analysis on a voice channel relies on tones that dx_initcallp sets up, so this
  // is needed only when the analysis runs through a dial on that channel.
  if (m_useDxDialCPA && !m_ignoreAttachDelTones) dx_initcallp(m_attachedVoice);
  return true;
}

bool CR4GcTrunk::DetachVoiceChannel() {
  if (!m_attachSupported || m_attachedVoice < 0) return true;
  // The library is called only while the trunk is open; otherwise just the handle is forgotten.
  // When gc_Detach fails the handle is kept, so a later call tries the same channel again.
  if (m_opened && gc_Detach(GetLineDevHandle(), m_attachedVoice, kGcSync) != 0) return GCERR(), ApiErr(87);
  m_attachedVoice = -1;
  return true;
}

// False means either that no media analysis is wanted or that it could not start; only the second
// case leaves a warning.
bool CR4GcTrunk::StartMediaDialCpa() {
  if (!IsCPARequested() || !m_useDxDialCPA) return false;
  // Set before the dial because OnDialComplete expects this substate, and taken back below if the
  // dial does not start. The empty number means no digits are dialled.
  SetSubState(DEVSUBSTATE_R4GcInMediaDialCPA);
  if (MediaDial("", true)) return true;
  GCERR(), Warn(119, "Cannot start CPA through media dial");
  SetSubState(DEVSUBSTATE_None);
  return false;
}

bool CR4GcTrunk::OnMediaCommandComplete(bool result) {
  // A dial result counts only while the trunk is calling; a completion in another state goes to
  // ResetOnBadState.
  if (GetState() == DEVSTATE_Calling) return OnDialComplete(result);
  return ResetOnBadState("OnMediaCommandComplete");
}

// Turns the end of the media dial into a call result and the next state. The substate is read
// first and then cleared, since it tells a normal end from an aborted one.
bool CR4GcTrunk::OnDialComplete(bool success) {
  const DEVSUBSTATE s = GetSubState();
  SetSubState(DEVSUBSTATE_None);
  const DEVSTATE state = GetState();
  // With the line down or unavailable the result is recorded as neither connected nor ringing, and
  // the state is left alone so that a late dial result cannot override it.
  if (state == DEVSTATE_NetworkDown || state == DEVSTATE_Unavailable || state == DEVSTATE_GoingUnavailable)
    return SetCPAResult(false, false), true;
  const bool aborting = s == DEVSUBSTATE_R4GcCPAAbortingDisconnect || s == DEVSUBSTATE_R4GcCPAAbortingOnStatusEvent;
  // An unexpected substate is only reported; the result is still evaluated below.
  if (s != DEVSUBSTATE_R4GcInMediaDialCPA && !aborting)
    GCERR(), Warn(118, "Unexpected substate %s when Media dial is completed", DevSubStateToStr(s));
  // An aborted analysis ends in NoConnect even if the dial itself reports success.
  if (aborting || !success) {
    SetCPAResult(false, false);
    return To(DEVSTATE_NoConnect, __LINE__);
  }
  CDev* server = nullptr;
  if (!GetDependentServer(&server) || !server) return GCERR(), Err(82, "Cannot get attached media");
  auto* media = dynamic_cast<CMediaDev*>(server);
  if (!media) return GCERR(), Err(83, "No attached media device");
  bool connected = false, ringing = false;
  media->GetCPAResult(&connected, &ringing);
  SetCPAResult(connected, ringing);
  // A voice channel also tells what kind of answer its analysis heard.
  bool pending = false;
  int type = 0;
  // m_cpaConnectionType keeps its former value when the partner is of another technology or the
  // read fails.
  if (media->GetTechType() == TECHTYPE_R4DxMedia && media->GetInt(REGID_R4DxMediaCPAConnectionType, &type, &pending))
    m_cpaConnectionType = type;
  DEVSTATE next = DEVSTATE_NoConnect;
  CallResultToState(connected, ringing, &next);
  // An analysis begun on alerting needs two signs for Connected: its own verdict and
  // m_connectedSeen. If the verdict comes first, m_cpaSaidConnected remembers it and the state
  // stays as it is. Other verdicts, and an analysis begun otherwise, take effect at once.
  if (!m_cpaStartedOnAlerting || next != DEVSTATE_Connected) return To(next, __LINE__);
  if (m_connectedSeen) return To(DEVSTATE_Connected, __LINE__);
  m_cpaSaidConnected = true;
  return true;
}

bool CR4GcTrunk::DoListen(TECHTYPE tech, int index) {
  // Before the open there is no line to route, so the request counts as done without
  // OperationCompleteListen being called.
  if (!m_opened) return true;
  CRouterInfo* info = nullptr;
  if (!GetRouterInfo(&info)) return false;
  auto* sc = dynamic_cast<CScBusRouterInfo*>(info);
  if (!sc) return GCERR(), Err(71, "RouterInfo not SC Bus");
  LISTENBUSTYPE bus{};
  LISTENTYPE type = LISTENTYPE_None;
  TECHTYPE proxy{};
  if (!CRouterInfo::GetDevListenType(tech, index, &bus, &type, &proxy)) return false;
  int network = -1;
  // On DM3 lines listening to a free partner means unlistening the network device, whatever
  // m_useGcListen says. Other kinds go on to look up a transmit slot.
  if (type == LISTENTYPE_Free && m_kind == kDm3) {
    if (!NetworkHandle(73, &network)) return false;
    if (dt_unlisten(network) != 0) return GCERR(), ApiErr(74);
    return OperationCompleteListen(true);
  }
  int slot = -1;
  if (!sc->GetScBusTransmitSlot(tech, index, &slot)) return false;
  int32_t ts = slot;
  // The list holds one slot and only points to ts, so ts must live until the listen call returns.
  SC_TSINFO list{1, &ts};
  // Both routes are synchronous, which is why completion can be reported directly below instead of
  // waiting for an event.
  if (m_useGcListen) {
    if (gc_Listen(GetLineDevHandle(), &list, kGcSync) != 0) return GCERR(), ApiErr(75);
  } else {
    if (!NetworkHandle(76, &network)) return false;
    if (dt_listen(network, &list) != 0) return GCERR(), ApiErr(77);
  }
  return OperationCompleteListen(true);
}

bool CR4GcTrunk::DoUnlisten() {
  if (!m_opened) return true;
  // This must be the same choice of library as in DoListen, so that the route is undone on the
  // device where it was made.
  if (m_useGcListen) {
    if (gc_UnListen(GetLineDevHandle(), kGcSync) != 0) return GCERR(), ApiErr(78);
  } else {
    int network = -1;
    if (!NetworkHandle(79, &network)) return false;
    if (dt_unlisten(network) != 0) return GCERR(), ApiErr(80);
  }
  return OperationCompleteUnlisten(true);
}

bool CR4GcTrunk::OnTechTimer(int timer) {
  // The range check also guards the narrowing to unsigned char in the next line.
  if (timer < kOpenTimer || timer > kAcceptTimer) return GCERR(), Err(41, "Undefined Timer index=%d", timer);
  // Killed before its handler runs, so that a handler can start the same timer again without
  // losing it. Most cases then check the substate, and a timer whose wait is already over is
  // ignored with success.
  KillTechTimer(static_cast<unsigned char>(timer));
  switch (timer) {
    case kOpenTimer:
      // If the unblocked sign came in before the timer ran out, the open carries on from here; a
      // trunk still opening without it goes to NetworkDown.
      if (m_unblockedSeen) return OnUnblocked();
      if ((GetState() == DEVSTATE_Opening || GetState() == DEVSTATE_GoingAvailable) && !m_unblockReset) {
        RefreshLineDevice(GetLineDevHandle());
        return To(DEVSTATE_NetworkDown, __LINE__);
      }
      return true;
    case kOverlapTimer:
      if (GetSubState() != DEVSUBSTATE_R4GcWaitingDNIS) return true;
      SetSubState(DEVSUBSTATE_None);
      if (GetState() != DEVSTATE_Idle) return true;
      // Set before the state change, so that it already holds when InboundRinging is entered.
      m_overlapExpired = true;
      return To(DEVSTATE_InboundRinging, __LINE__);
    case kMakeCallEventTimer:
      if (GetSubState() != DEVSUBSTATE_R4GcInWaitMakeCallEvent) return true;
      // The events still awaited are given up and the operation is reported as failed.
      m_waitedEvents = 0;
      SetSubState(DEVSUBSTATE_None);
      return OperationComplete(false);
    case kBlockTimer: return GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending ? OnBlocked() : true;
    case kPreDelayTimer:
      // The substate is cleared first, so MakeCall does not start while the trunk still counts as
      // waiting. The comma expression returns the result of MakeCall.
      if (GetSubState() == DEVSUBSTATE_R4GcWaitingMakeCallPreDelay) return SetSubState(DEVSUBSTATE_None), MakeCall();
      if (GetSubState() == DEVSUBSTATE_R4GcWaitingTransferPreDelay)
        return SetSubState(DEVSUBSTATE_None), ExecuteTransfer();
      return true;
    // The accept timer ends up here. It stands in for a missing library event, so OnAnswered gets
    // an empty METAEVENT.
    default:
      if (GetState() != DEVSTATE_InboundRinging)
        return GCERR(), Err(193, "The Accept Call timer expired, but the trunk is notin the InboundRinging state, instead state = %s.",
                            DevStateToStr(GetState()));
      return GetSubState() == DEVSUBSTATE_R4GcInAcceptCall ? OnAccept() : OnAnswered(METAEVENT{});
  }
}
