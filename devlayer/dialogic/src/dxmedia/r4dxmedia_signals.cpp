// CR4DxMedia: digit buffer, digit play, dialling with call analysis, tone
// play and the arming of digit and tone notification.
#include "dxinternal.h"
#include "r4dxmedia.h"
#include "velim/tone.h"
#include "velim/tonemgr.h"

namespace {

// These three replace zero fields of m_cap when DoDial runs dx_callp alone; dx_dial is handed
// m_cap itself and does not use them.
constexpr uint16_t kDefaultNoSignal = 4000;
constexpr uint16_t kDefaultNoAnswer = 3000;
constexpr uint16_t kDefaultPamdFail = 400;

// Mode of the call analysis run alone, by the analysis option.
unsigned short CallpMode(uint16_t intflg) {
  // Each case adds its low bits to EV_ASYNC, so the call returns at once and the outcome comes as
  // an event. DX_OPTDIS adds none, and a value not listed here gets 0x1.
  switch (intflg) {
    case DX_OPTDIS: return EV_ASYNC;
    case DX_PVDENABLE: return EV_ASYNC | 0x4;
    case DX_PVDOPTEN:
    case DX_PVDOPTNOCON: return EV_ASYNC | 0x5;
    case DX_PAMDENABLE: return EV_ASYNC | 0x2;
    case DX_PAMDOPTEN: return EV_ASYNC | 0x3;
    default: return EV_ASYNC | 0x1;
  }
}

// Zero counts as unset, so a caller cannot ask for a real zero: 0 gives the fallback, 250 stays
// 250.
uint16_t OrDefault(uint16_t v, uint16_t fallback) { return v ? v : fallback; }

}  // namespace

bool CR4DxMedia::IsCPASupported(bool* supported) {
  *supported = true;
  return true;
}

bool CR4DxMedia::IsDialSupported(bool* supported) {
  *supported = true;
  return true;
}

bool CR4DxMedia::DoClearDigitBuffer() {
  // The disabled test comes before the handle is used, here and in the other commands.
  if (m_disabled) return DXERR(), Err(77, "%s", kDxDisabled);
  if (dx_clrdigbuf(m_handle) < 0) return DXERR(), ApiErr(26);
  // The own count has to follow the board's buffer, so it is zeroed only once the clear has
  // succeeded. Without digit count events it is not kept, and DoGetDigitCount asks the library
  // instead.
  if (m_useDigitCountEvents) m_digitCount = 0;
  return true;
}

bool CR4DxMedia::DoGetDigitCount(int* count) {
  if (m_disabled) return DXERR(), Err(75, "%s", kDxDisabled);
  if (m_useDigitCountEvents) {
    *count = m_digitCount;
    return true;
  }
  // The library answers -1 for failure, which is kept apart from an empty buffer's 0; *count is
  // left untouched on error.
  const long n = ATDX_BUFDIGS(m_handle);
  if (n == -1) return DXERR(), ApiErr(24);
  *count = static_cast<int>(n);
  return true;
}

bool CR4DxMedia::DoPlayDigits(const char* digits) {
  if (m_disabled) return DXERR(), Err(70, "%s", kDxDisabled);
  // Digits are played by dialling them with no analysis block and without DX_CALLP, so no call
  // analysis follows.
  if (dx_dial(m_handle, digits, nullptr, EV_ASYNC) < 0) return DXERR(), ApiErr(16);
  return true;
}

bool CR4DxMedia::DoDial(const char* number, bool cpa) {
  if (m_disabled) return DXERR(), Err(81, "%s", kDxDisabled);
  // On this path only the analysis is started: number is not passed on, and the settings come from
  // m_cap with the fallbacks for zeros.
  if (cpa && m_useDxCallpCPA) {
    if (dx_callp(m_handle, OrDefault(m_cap.ca_cnosig, kDefaultNoSignal), OrDefault(m_cap.ca_noanswer, kDefaultNoAnswer),
                 OrDefault(m_cap.ca_pamd_failtime, kDefaultPamdFail), 0, 0, CallpMode(m_cap.ca_intflg)) < 0)
      return DXERR(), ApiErr(64);
    return true;
  }
  // m_cap is passed either way; the DX_CALLP bit alone decides whether analysis follows the
  // dialling.
  const auto mode = static_cast<unsigned short>(EV_ASYNC | (cpa ? DX_CALLP : 0));
  if (dx_dial(m_handle, number, &m_cap, mode) < 0) return DXERR(), ApiErr(39);
  return true;
}

bool CR4DxMedia::DoPlayTone(const CTone& tone, const char* termDigits) {
  if (m_disabled) return DXERR(), Err(71, "%s", kDxDisabled);
  // With -1 for both limits BuildPlayTpt enters neither a time nor a silence limit, so only
  // termDigits can fill the table.
  if (!BuildPlayTpt(-1, -1, termDigits)) return false;
  // Clearing first keeps settings of the previous tone out of this one. The dual flag follows from
  // the second frequency: 350 with 440 sets it to 1, 440 with 0 leaves it 0.
  m_toneTemplate = TN_GEN{};
  m_toneTemplate.tg_dflag = tone.GetFreq2() != 0 ? 1 : 0;
  m_toneTemplate.tg_freq1 = static_cast<uint16_t>(tone.GetFreq1());
  m_toneTemplate.tg_freq2 = static_cast<uint16_t>(tone.GetFreq2());
  m_toneTemplate.tg_ampl1 = static_cast<int16_t>(tone.GetAmp1());
  m_toneTemplate.tg_ampl2 = static_cast<int16_t>(tone.GetAmp2());
  m_toneTemplate.tg_dur = static_cast<int16_t>(tone.GetOnTime());
  const TONETYPE type = tone.GetToneType();
  // The template holds a single on period, so the repetitions and the pause of a cadence are kept
  // in members beside it. An off time of 50 is stored as 500. Other types store zero repeats,
  // which also drops a count left by an earlier cadence.
  if (type == TONETYPE_SingleCadence || type == TONETYPE_DualCadence) {
    m_toneRepeatsLeft = tone.GetRepetitions();
    m_toneOffTimeMs = tone.GetOffTime() * 10;
  } else {
    m_toneRepeatsLeft = 0;
  }
  if (dx_playtone(m_handle, &m_toneTemplate, m_tpt.data(), EV_ASYNC) < 0) return DXERR(), ApiErr(17);
  return true;
}

bool CR4DxMedia::DoEnableDigitNotify(bool enable) {
  if (m_disabled) return DXERR(), Err(84, "%s", kDxDisabled);
  // When digits are counted by events the mask is left alone. Otherwise the default mask is always
  // part of the new one, so switching digits off does not lose the other events.
  if (!m_useDigitCountEvents &&
      dx_setevtmsk(m_handle, kDxDefaultEventMask | (enable ? kDxDigitEventMask : 0)) != 0)
    return DXERR(), ApiErr(43);
  // Stored only after the library took the mask, so the flag does not change on failure. The
  // command then completes at once, with no event to wait for.
  m_digitNotify = enable;
  return OnOperationComplete(true);
}

// Builds the tone template of 'id' on the board by the tone's type.
bool CR4DxMedia::BuildTone(const CTone& tone, int id, int unknownCode, const char* name, int buildCode, bool gs) {
  // This only creates the template; ArmToneChar still has to add it to the channel. The gs flag
  // picks the error source, and the two codes let each caller report under its own numbers.
  const auto tid = static_cast<unsigned>(id);
  int r = 0;
  switch (tone.GetToneType()) {
    case TONETYPE_SingleContinuous:
      r = dx_bldst(tid, tone.GetFreq1(), tone.GetFreq1Variation(), TN_TRAILING);
      break;
    case TONETYPE_SingleCadence:
      r = dx_bldstcad(tid, tone.GetFreq1(), tone.GetFreq1Variation(), tone.GetOnTime(), tone.GetOnTimeVariation(),
                      tone.GetOffTime(), tone.GetOffTimeVariation(), tone.GetRepetitions());
      break;
    case TONETYPE_DualContinuous:
      r = dx_blddt(tid, tone.GetFreq1(), tone.GetFreq1Variation(), tone.GetFreq2(), tone.GetFreq2Variation(),
                   TN_TRAILING);
      break;
    case TONETYPE_DualCadence:
      r = dx_blddtcad(tid, tone.GetFreq1(), tone.GetFreq1Variation(), tone.GetFreq2(), tone.GetFreq2Variation(),
                      tone.GetOnTime(), tone.GetOnTimeVariation(), tone.GetOffTime(), tone.GetOffTimeVariation(),
                      tone.GetRepetitions());
      break;
    default:
      return (gs ? DXGSERR() : DXERR()), Err(unknownCode, "Unknown ToneType %d for %s", tone.GetToneType(), name);
  }
  if (r != 0) return (gs ? DXGSERR() : DXERR()), ApiErr(buildCode);
  return true;
}

// The profile tone of 'c' built and added on the channel, reporting only its start.
bool CR4DxMedia::ArmToneChar(char c) {
  // An opened tone must be closed again, so from here on failures are gathered in ok instead of
  // returning early.
  CTone* tone = nullptr;
  if (!CToneMgr::Open(c, &tone)) return false;
  // Each character has its own id, its code plus the offset. DoEnableToneNotify computes the same
  // id, so the two must stay in step.
  const int id = static_cast<unsigned char>(c) + kDxToneIdOffset;
  bool ok = true;
  if (tone->GetToneType() < TONETYPE_SingleContinuous || tone->GetToneType() > TONETYPE_DualCadence) {
    ok = (DXERR(), Err(49, "Unknown ToneType %d for ToneChar %c", tone->GetToneType(), c));
  } else {
    const char name[2] = {c, '\0'};
    ok = BuildTone(*tone, id, 49, name, 50, false);
  }
  if (ok) {
    const bool buffered = tone->IsBuffered();
    // A buffered tone enters the digit buffer as its own character under DG_USER1, the type that
    // the termination entries of AddToneTerminations look for. An unbuffered one is added without
    // a digit.
    if (dx_addtone(m_handle, buffered ? static_cast<unsigned char>(c) : 0, buffered ? DG_USER1 : 0) != 0) {
      ok = (DXERR(), ApiErr(51));
    } else {
      // Marks the tone as present on the channel, so later enabling uses dx_enbtone and does not
      // build it again.
      m_toneDefined[static_cast<unsigned char>(c)] = true;
      dx_distone(m_handle, id, DM_TONEOFF);
    }
  }
  CToneMgr::Close(*tone);
  return ok;
}

bool CR4DxMedia::DoEnableToneNotify(char tone, bool enable) {
  if (m_disabled) return DXERR(), Err(85, "%s", kDxDisabled);
  if (!CTone::IsValidToneChar(tone))
    return DXERR(), Err(46,
                        "Invalid ToneChar \"%c\". The tone character must be a printable ASCII character not in "
                        "the range\"0123456789#*ABCDabcd\"",
                        tone);
  const int id = static_cast<unsigned char>(tone) + kDxToneIdOffset;
  const bool defined = m_toneDefined[static_cast<unsigned char>(tone)];
  if (!enable) {
    // Disabling a tone that was never added needs no library call and counts as success.
    if (defined && dx_distone(m_handle, id, DM_TONEON) != 0) return DXERR(), ApiErr(47);
  } else if (defined) {
    // Only the tone-on report is switched, matching ArmToneChar, which turns the tone-off report
    // off after adding.
    if (dx_enbtone(m_handle, id, DM_TONEON) != 0) return DXERR(), ApiErr(48);
  } else if (!ArmToneChar(tone)) {
    return false;
  }
  return OnOperationComplete(true);
}
