// CR4DxMedia: the channel's events on the owner thread: completions, the
// cadence of tone play, call-progress results and channel status.
#include <cstring>

#include "dxinternal.h"
#include "r4dxmedia.h"
#include "srlevent.h"
#include "velim/multicast.h"
#include "velim/tone.h"

namespace {

using AttrFn = long (*)(int);

// The call-progress results in the order of their parameters.
constexpr AttrFn kCpaReaders[kDxCpaResults] = {
    ATDX_CONNTYPE, ATDX_ANSRSIZ, ATDX_CPERROR, ATDX_CPTERM, ATDX_CRTNID,   ATDX_DTNFAIL,
    ATDX_FRQHZ,    ATDX_FRQHZ2,  ATDX_FRQHZ3,  ATDX_FRQDUR, ATDX_FRQDUR2,  ATDX_FRQDUR3,
    ATDX_LONGLOW,  ATDX_FRQOUT,  ATDX_SHORTLOW, ATDX_SIZEHI};

}  // namespace

bool CR4DxMedia::IgnoredWhenIdle() const { return m_ignoreIdleToIdle && GetState() == DEVSTATE_Idle; }

bool CR4DxMedia::DoEventNotify(const CEvent& event) {
  if (m_disabled) return DXERR(), Err(68, "%s", kDxDisabled);
  if (dynamic_cast<const CMulticastEvent*>(&event)) return true;
  auto* srl = dynamic_cast<const CSrlEvent*>(&event);
  if (!srl) return DXERR(), Err(6, "Event pointer is NULL");
  return OnSrl(*srl);
}

bool CR4DxMedia::OnSrl(const CSrlEvent& event) {
  const DEVSTATE state = GetState();
  if (event.Type != TDX_CST && event.Type != TDX_GETDIG &&
      (state == DEVSTATE_Resetting || state == DEVSTATE_Aborting)) {
    KillTechTimer(1);
    return Idle(__LINE__);
  }
  switch (event.Type) {
    // An idle device runs no play or recording of its own: the completion is
    // that of another device on the shared channel (a recogniser's prompt or
    // recording, often late). Taking it as its own would reset this device
    // and stop whatever that device runs on the channel now.
    case TDX_PLAY:
      return state == DEVSTATE_Idle || Idle(__LINE__);
    case TDX_RECORD:
      return state == DEVSTATE_Idle || OnRecordCompleted();
    case TDX_GETDIG:
      return OnGetDigitsCompleted();
    case TDX_DIAL:
      return IgnoredWhenIdle() || OnDialCompleted();
    case TDX_CALLP:
      return IgnoredWhenIdle() || OnCallProgressCompleted();
    case TDX_CST:
      return OnChannelStatus(event);
    case TDX_ERROR:
      return IgnoredWhenIdle() || OnErrorEvent(event);
    case TDX_PLAYTONE:
      return IgnoredWhenIdle() || OnToneCompleted();
    default:
      return DXERR(), Err(7, "Unexpected event type=0x%x\n", static_cast<unsigned>(event.Type));
  }
}

// A recording the board ended because its file could not be written (a
// full disk) fails: what it kept is not the whole recording. The library's
// system error says why.
bool CR4DxMedia::OnRecordCompleted() {
  if (!(ATDX_TERMMSK(m_handle) & TM_ERROR)) return Idle(__LINE__);
  const char* cause = ATDV_LASTERR(m_handle) == EDX_SYSTEM ? ATDV_ERRMSGP(m_handle) : nullptr;
  DXERR(), Err(93, "The recording stopped: its file could not be written (hDev=%d)%s%s", m_handle, cause ? ": " : "",
               cause ? cause : "");
  return SetState(DEVSTATE_Idle, false, "R4DxMedia", __LINE__);
}

bool CR4DxMedia::OnGetDigitsCompleted() {
  if (m_useDigitCountEvents) m_digitCount = 0;
  if (IgnoredWhenIdle()) return true;
  m_digits.dg_value[DG_MAXDIGS] = '\0';
  m_digits.dg_type[DG_MAXDIGS] = '\0';
  if (!SetDigitBuffer(m_digits.dg_value)) return false;
  KillTechTimer(1);
  return Idle(__LINE__);
}

bool CR4DxMedia::OnDialCompleted() {
  if (!m_completionPending) return Idle(__LINE__);
  m_completionPending = false;
  return OperationComplete(true);
}

bool CR4DxMedia::OnCallProgressCompleted() {
  const DEVSTATE state = GetState();
  if (state == DEVSTATE_Aborting || state == DEVSTATE_Resetting) return Idle(__LINE__);
  ReadCallProgress();
  return OnDialCompleted();
}

void CR4DxMedia::ReadCallProgress() {
  for (int i = 0; i < kDxCpaResults; ++i) m_cpa[i] = static_cast<int>(kCpaReaders[i](m_handle));
  const long term = ATDX_CPTERM(m_handle);
  switch (term) {
    case CR_CNCT:
    case CR_FAXTONE:
      SetCPAResult(true, false);
      break;
    case CR_NODIALTONE:
      SetCPAResult(true, true);
      break;
    case CR_BUSY:
    case CR_NOANS:
    case CR_NORB:
    case CR_CEPT:
    case CR_STOPD:
    case CR_ERROR:
      SetCPAResult(false, false);
      break;
    default:
      Warn(58, "ATDX_CPTERM returned unknown value %ld", term);
      SetCPAResult(false, false);
  }
}

bool CR4DxMedia::OnErrorEvent(const CSrlEvent& event) {
  if (GetSubState() == DEVSUBSTATE_DxxCadenceTimerOn) {
    SetSubState(DEVSUBSTATE_None);
    KillTechTimer(0);
  }
  m_toneRepeatsLeft = 0;
  Warn(53, "hDev=%d error=%d", m_handle, event.LastError);
  return Idle(__LINE__);
}

// One burst of a cadenced tone ended: the pause before the next, or the end.
bool CR4DxMedia::OnToneCompleted() {
  --m_toneRepeatsLeft;
  if (m_toneRepeatsLeft > 0) {
    if (ATDX_TERMMSK(m_handle) == 0) {
      if (SetTechTimer(0, static_cast<UINT>(m_toneOffTimeMs))) return SetSubState(DEVSUBSTATE_DxxCadenceTimerOn);
    } else {
      m_toneRepeatsLeft = 0;
    }
  }
  return Idle(__LINE__);
}

bool CR4DxMedia::EndWait(bool* waiting, int timer) {
  if (!*waiting) return true;
  KillTechTimer(static_cast<unsigned char>(timer));
  *waiting = false;
  return OperationCompleteBool(true, true);
}

bool CR4DxMedia::OnChannelStatus(const CSrlEvent& event) {
  DX_CST cst{};
  if (event.Length < static_cast<int>(sizeof cst))
    return DXERR(), Err(8, "Event 0x%x has %ld bytes of data < sizeof(DX_CST)=%ld", static_cast<unsigned>(event.Type),
                        static_cast<long>(event.Length), static_cast<long>(sizeof cst));
  std::memcpy(&cst, event.Data, sizeof cst);
  switch (cst.cst_event) {
    case DE_RINGS:
    case DE_LCON:
    case DE_LCOFF:
    case DE_RNGOFF:
    case DE_TONEOFF:
      return true;
    case DE_SILON:
      return EndWait(&m_waitingSilence, 3);
    case DE_SILOF:
      return EndWait(&m_waitingAudio, 2);
    case DE_DIGITS:
      if (m_useDigitCountEvents && m_digitCount < kDxMaxCountedDigits) ++m_digitCount;
      if (!m_digitNotify) return true;
      SetNotifiedTone(static_cast<char>(cst.cst_data & 0xFF));
      return Notify(NOTIFYTYPE_Tone);
    case DE_TONEON: {
      if (cst.cst_data >= kDxFirstDisconnectTone && cst.cst_data <= kDxLastDisconnectTone)
        return Notify(NOTIFYTYPE_RemoteDisconnect);
      if (!m_digitNotify) return true;
      const int c = cst.cst_data - kDxToneIdOffset;
      if (c < 0 || c > 0x7F || !CTone::IsValidToneChar(static_cast<char>(c)))
        return DXERR(), Err(62, "Invalid ToneID %d, must be between %d and %d", cst.cst_data, 160, 287);
      SetNotifiedTone(static_cast<char>(c));
      return Notify(NOTIFYTYPE_Tone);
    }
    default:
      Warn(54, "Unhandled CST eventbit 0x%x, data 0x%x", cst.cst_event, cst.cst_data);
      return true;
  }
}
