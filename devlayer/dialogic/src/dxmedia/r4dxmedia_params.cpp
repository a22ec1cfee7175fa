// CR4DxMedia: parameters by REGID. Each operation checks the count of index
// parameters, clears the abort routine and runs the handler, which completes
// the operation at once unless it waits for the board.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "dxinternal.h"
#include "r4dxmedia.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"
#include "velim/tone.h"
#include "velim/tonemgr.h"

namespace {

// The dispatch has no base of its own in the error table.
#define DISPATCHERR() ErrStore("RegIdDispatch", __LINE__)

// Must stay equal to the width in ParseToneText's %127s. The buffers that receive a name are
// declared one longer, for the terminator.
constexpr int kToneNameMax = 127;

// PARAM_PROLOGUE compares the caller's count with this number before a handler reads indexes[0]. A
// REGID whose handler reads an index has to be listed here, or a call with no indexes would pass
// the check.
int ExpectedIndexes(REGID id) {
  switch (id) {
    case REGID_R4DxSetParm:
    case REGID_R4DxGetParm:
    case REGID_R4DxAIXmitSlot:
    case REGID_R4DxVolumeDigit:
    case REGID_R4DxSpeedDigit:
    case REGID_R4DxMediaWaitAudioDetected:
    case REGID_R4DxMediaWaitSilenceDetected:
      return 1;
    default:
      return 0;
  }
}

// Stored call-progress result of each of REGID 200 to 215.
constexpr int kCpaSlotOfRegId[kDxCpaResults] = {0, 1, 2, 3, 4, 5, 9, 10, 11, 6, 7, 8, 12, 13, 14, 15};

// Where the value of one REGID goes inside DX_CAP: the field's byte offset, and whether the field
// is one byte wide. StoreCap writes fields that are not one byte wide as 16 bits.
struct CapField {
  REGID id;
  size_t offset;
  bool byte;
};
// Pastes the name into both the REGID and the ca_ member, so CAP(hedge) pairs
// REGID_R4DxMediaCAP_hedge with ca_hedge. The width comes from the member's declaration and
// follows it if the library header changes.
#define CAP(name) {REGID_R4DxMediaCAP_##name, offsetof(DX_CAP, ca_##name), sizeof(DX_CAP::ca_##name) == 1}
constexpr CapField kCapFields[] = {
    CAP(nbrdna),   CAP(stdely),     CAP(cnosig),     CAP(lcdly),      CAP(lcdly1),      CAP(hedge),
    CAP(cnosil),   CAP(lo1tola),    CAP(lo1tolb),    CAP(lo2tola),    CAP(lo2tolb),     CAP(hi1tola),
    CAP(hi1tolb),  CAP(lo1bmax),    CAP(lo2bmax),    CAP(hi1bmax),    CAP(nsbusy),      CAP(logltch),
    CAP(higltch),  CAP(lo1rmax),    CAP(lo2rmin),    CAP(intflg),     CAP(hisiz),       CAP(alowmax),
    CAP(blowmax),  CAP(nbrbeg),     CAP(hi1ceil),    CAP(lo1ceil),    CAP(lowerfrq),    CAP(upperfrq),
    CAP(timefrq),  CAP(rejctfrq),   CAP(maxansr),    CAP(ansrdgl),    CAP(mxtimefrq),   CAP(lower2frq),
    CAP(upper2frq), CAP(time2frq),  CAP(mxtime2frq), CAP(lower3frq),  CAP(upper3frq),   CAP(time3frq),
    CAP(mxtime3frq), CAP(dtn_pres), CAP(dtn_npres),  CAP(dtn_deboff), CAP(pamd_failtime), CAP(pamd_minring),
    CAP(pamd_spdval), CAP(pamd_qtemp), CAP(noanswer), CAP(maxintering)};
#undef CAP

// Searches the table for the id and writes the value cut to the field's width: 300 in a one-byte
// field is stored as 44, 70000 in a 16-bit field as 4464.
bool StoreCap(DX_CAP& cap, REGID id, int value) {
  for (const CapField& f : kCapFields) {
    if (f.id != id) continue;
    auto* at = reinterpret_cast<unsigned char*>(&cap) + f.offset;
    if (f.byte) {
      *at = static_cast<uint8_t>(value);
    } else {
      // The field is known only by its offset, so it is copied as bytes rather than written
      // through a typed pointer.
      const auto v = static_cast<uint16_t>(value);
      std::memcpy(at, &v, sizeof v);
    }
    return true;
  }
  // An id without a row fails the whole operation. SetIntParam therefore has to filter out
  // REGID_R4DxMediaCAP_intfltr, which lies in the same range, before it calls here.
  return false;
}

// Splits "id;name": "201;busy" gives 201 and "busy". A null text, a missing semicolon or an empty
// name gives false. The name ends at the first blank, because %s stops there. 'name' must hold
// kToneNameMax + 1 characters.
bool ParseToneText(const char* text, int* id, char* name) {
  return text && std::sscanf(text, "%d;%127s", id, name) == 2;
}

}  // namespace

// ---- dispatch ----

#define PARAM_PROLOGUE(badCountCode)                                                                 \
  if (count != ExpectedIndexes(id))                                                                  \
    return DISPATCHERR(), Err(badCountCode, "'Device RegId not supported' Bad nr. input params (%d)", count); \
  if (!ClearAbortFunction()) return false

// Contains the return, so it ends the method that uses it, and it needs a variable called 'id' in
// scope.
#define PARAM_UNKNOWN(code) return DISPATCHERR(), Err(code, "'Device RegId not supported' %s", RegIdToStr(id))

// The handler answers in two ways: a false return means the read failed, while a true return with
// 'handled' cleared means that the REGID is not one it knows. Only a known REGID that was read
// reaches OperationComplete. DoSetInt and DoSetBool use the same convention.
bool CR4DxMedia::DoGetInt(REGID id, const int* indexes, int count, int* value) {
  PARAM_PROLOGUE(244);
  bool handled = true;
  if (!GetIntParam(id, indexes, value, &handled)) return false;
  if (!handled) PARAM_UNKNOWN(245);
  return OperationComplete(true);
}

// The two flags break out of the switch and complete at the bottom. The two waits return directly,
// because WaitFor either completes the operation itself or leaves it open for a later event;
// falling through would complete it too early.
bool CR4DxMedia::DoGetBool(REGID id, const int* indexes, int count, bool* value) {
  PARAM_PROLOGUE(241);
  switch (id) {
    case REGID_R4DxMediaUseAGCForRecord: *value = m_useAGC; break;
    case REGID_RecordBeep: *value = m_recordBeep; break;
    case REGID_R4DxMediaWaitAudioDetected: return WaitFor(true, indexes[0], value);
    case REGID_R4DxMediaWaitSilenceDetected: return WaitFor(false, indexes[0], value);
    default: PARAM_UNKNOWN(251);
  }
  return OperationComplete(true);
}

// *length gets the full length of the text without its terminator, whatever the size of the
// buffer. A caller can pass size 0 to learn the length first, as no copy is made then.
bool CR4DxMedia::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int* length) {
  PARAM_PROLOGUE(239);
  if (id != REGID_R4ATDV_ERRMSGP) PARAM_UNKNOWN(249);
  const char* text = ATDV_ERRMSGP(m_handle);
  // The strlen and the copy below need a real string, so a null from the library is reported as an
  // empty text of length 0.
  if (!text) text = "";
  *length = static_cast<int>(std::strlen(text));
  if (size != 0 && !Ovstrcpy(buffer, text, size)) return false;
  return OperationComplete(true);
}

bool CR4DxMedia::DoSetInt(REGID id, const int* indexes, int count, int value) {
  PARAM_PROLOGUE(242);
  bool handled = true;
  if (!SetIntParam(id, indexes, value, &handled)) return false;
  if (!handled) PARAM_UNKNOWN(243);
  return OperationComplete(true);
}

// REGID_EnableDevice is taken out before the handler because SwitchDevice completes the operation
// itself.
bool CR4DxMedia::DoSetBool(REGID id, const int*, int count, bool value) {
  PARAM_PROLOGUE(240);
  if (id == REGID_EnableDevice) return SwitchDevice(value);
  bool handled = true;
  if (!SetBoolParam(id, value, &handled)) return false;
  if (!handled) PARAM_UNKNOWN(250);
  return OperationComplete(true);
}

// The two tone operations finish here, so they complete at once if they succeed. A dial only
// starts here and is completed later by OnDialCompleted.
bool CR4DxMedia::DoSetStr(REGID id, const int*, int count, const char* value) {
  PARAM_PROLOGUE(238);
  switch (id) {
    case REGID_R4DxMediaEnableToneDetection: return DefineTone(value) && OperationComplete(true);
    case REGID_R4DxMediaDefinePerfectCallProgressTone: return ChangeCallAnalysisTone(value) && OperationComplete(true);
    case REGID_R4DxMediaDial: return DialWithCompletion(value);
    default: PARAM_UNKNOWN(248);
  }
}

// ---- handlers ----

bool CR4DxMedia::GetIntParam(REGID id, const int* indexes, int* value, bool* handled) {
  // These results come from m_cpa, which ReadCallProgress fills when call progress ends, not from
  // the board at the time of the call. The REGIDs and the readers are in different orders: the
  // seventh REGID of the block maps to slot 9, which ATDX_FRQDUR filled, because the readers put
  // three frequencies before the durations.
  const int n = static_cast<int>(id);
  if (n >= REGID_R4DxMediaCPAConnectionType && n <= REGID_R4DxMediaCPANonSilenceDuration) {
    *value = m_cpa[kCpaSlotOfRegId[n - REGID_R4DxMediaCPAConnectionType]];
    return true;
  }
  int volume = 0, speed = 0;
  switch (id) {
    // This and the next three ask the library on each call, unlike the stored results above.
    case REGID_R4DxMediaCPALineStateMask: *value = static_cast<int>(ATDX_LINEST(m_handle)); return true;
    case REGID_R4DxMediaCPAState: *value = static_cast<int>(ATDX_STATE(m_handle)); return true;
    case REGID_R4DxMediaCPATerminationMask: *value = static_cast<int>(ATDX_TERMMSK(m_handle)); return true;
    case REGID_R4DxMediaCPABytesTransferred: *value = static_cast<int>(ATDX_TRCOUNT(m_handle)); return true;
    case REGID_R4DxGetParm: {
      long v = 0;
      // An exception from the library is turned into an ordinary failed operation here instead of
      // unwinding through the dispatch.
      try {
        if (dx_getparm(m_handle, static_cast<unsigned long>(indexes[0]), &v) != 0) return DXGSERR(), ApiErr(6);
      } catch (...) {
        return DXGSERR(), Err(7, "Exception thrown by dx_getparm");
      }
      *value = static_cast<int>(v);
      return true;
    }
    case REGID_R4DxDevHandle: *value = m_handle; return true;
    case REGID_R4DxMediaLastDigitType: {
      // dg_type runs parallel to dg_value, so the type of the last digit sits at the same index:
      // with "12#" the length is 3 and dg_type[2] is read. An empty buffer gives 0, which also
      // avoids index -1. The cast keeps a type byte above 127 from turning negative.
      const size_t len = strnlen(m_digits.dg_value, DG_MAXDIGS);
      *value = len == 0 ? 0 : static_cast<unsigned char>(m_digits.dg_type[len - 1]);
      return true;
    }
    case REGID_PlayVolume:
      // The library returns volume and speed together; each of these two cases keeps one and drops
      // the other.
      if (dx_getcursv(m_handle, &volume, &speed) != 0) return DXGSERR(), ApiErr(9);
      *value = volume;
      return true;
    case REGID_PlaySpeed:
      if (dx_getcursv(m_handle, &volume, &speed) != 0) return DXGSERR(), ApiErr(8);
      *value = speed;
      return true;
    case REGID_ScBusTransmitSlot:
      return CDevMgr::GetDevIntTech(TECHTYPE_R4DxMedia, GetTechIndex(), REGID_ScBusTransmitSlot, value);
    case REGID_R4ATDV_LASTERR: *value = static_cast<int>(ATDV_LASTERR(m_handle)); return true;
    case REGID_R4DxAICount:
      *value = 0;
      if (sr_getboardcnt("ai", value) != 0) return DXGSERR(), ApiErr(49);
      return true;
    case REGID_R4DxAIXmitSlot: return AnalogSlot(indexes[0], value);
    default: *handled = false; return true;
  }
}

// Opens the analog board only for this question: board 2 is opened as "aiB2", asked for its
// transmit slot and closed again. *value is -1 on every failure.
bool CR4DxMedia::AnalogSlot(int board, int* value) {
  *value = -1;
  char name[32];
  std::snprintf(name, sizeof name, "aiB%d", board);
  const int ai = ai_open(name);
  if (ai < 0) return DXGSERR(), ApiErr(50);
  int32_t slot = -1;
  // The library writes the answer through the pointer, so it lands in 'slot'.
  SC_TSINFO info{1, &slot};
  const bool ok = ai_getxmitslot(ai, &info) >= 0;
  // The error is recorded before ai_close makes another library call. There is no return here, so
  // the board handle is closed on both outcomes.
  if (!ok) DXGSERR(), ApiErr(51);
  ai_close(ai);
  if (ok) *value = slot;
  return ok;
}

// The call-analysis values are only stored in m_cap; they reach the library when
// DialWithCompletion hands the record to dx_dial. Most other cases call the library straight away,
// and a few set members that later operations read.
bool CR4DxMedia::SetIntParam(REGID id, const int* indexes, int value, bool* handled) {
  // Relies on the REGIDs from nbrdna to maxintering forming one unbroken block.
  if (id >= REGID_R4DxMediaCAP_nbrdna && id <= REGID_R4DxMediaCAP_maxintering) {
    // The analysis filter has no field in this library's record: kept, not passed on.
    if (id == REGID_R4DxMediaCAP_intfltr) return true;
    return StoreCap(m_cap, id, value);
  }
  // The listen and echo calls take a pointer to a 32-bit slot number, so the value is copied and
  // wrapped here once for all of them.
  int32_t slot = value;
  SC_TSINFO one{1, &slot};
  switch (id) {
    case REGID_R4DxSetParm: {
      long v = value;
      try {
        if (dx_setparm(m_handle, static_cast<unsigned long>(indexes[0]), &v) != 0) return DXGSERR(), ApiErr(10);
      } catch (...) {
        return DXGSERR(), Err(11, "dx_setparm threw exception");
      }
      return true;
    }
    case REGID_R4DxMediaEnableTone:
      // On zero the || stops and the result is true. Otherwise the comma expression sets the
      // error's place, and the value of ApiErr is returned. The cases below use the same form.
      return dx_enbtone(m_handle, value, DM_TONEON | DM_TONEOFF) == 0 || (DXGSERR(), ApiErr(33));
    case REGID_R4DxMediaDisableTone:
      return dx_distone(m_handle, value, DM_TONEON | DM_TONEOFF) == 0 || (DXGSERR(), ApiErr(34));
    case REGID_R4DxMediaEnableEchoCancel: return dx_listenecr(m_handle, &one) == 0 || (DXGSERR(), ApiErr(1));
    case REGID_R4DxMediaEnableEchoCancelNLPOn: {
      // The On and Off cases pass the same slot and differ in the second field: 0 for On here, 1
      // for Off below.
      DX_ECRCT ct{8, 0};
      return dx_listenecrex(m_handle, &one, &ct) == 0 || (DXGSERR(), ApiErr(2));
    }
    case REGID_R4DxMediaEnableEchoCancelNLPOff: {
      DX_ECRCT ct{8, 1};
      return dx_listenecrex(m_handle, &one, &ct) == 0 || (DXGSERR(), ApiErr(4));
    }
    case REGID_R4DxMediaDisableEchoCancel: return dx_unlistenecr(m_handle) == 0 || (DXGSERR(), ApiErr(3));
    case REGID_R4DxMediaDigitType: {
      if (dx_setdigtyp(m_handle, static_cast<unsigned short>(value)) != 0) return DXGSERR(), ApiErr(36);
      bool maskDisabled = false;
      if (!GetDevBool(REGID_R4DxMediaEventMaskDisable, &maskDisabled)) return false;
      // The default event mask is applied after the digit type unless the device setting forbids
      // it. A failed read of that setting fails the operation here, whereas SwitchDevice carries
      // on after one.
      if (!maskDisabled && dx_setevtmsk(m_handle, kDxDefaultEventMask) != 0) return DXGSERR(), ApiErr(38);
      return true;
    }
    case REGID_R4DxMediaRecord2:
      // Slot 0 is a valid slot, so only a negative value turns the second source off. While it is
      // on, StartRecord records from two slots instead of one.
      m_record2 = value >= 0;
      m_record2Slot = value >= 0 ? value : -1;
      return true;
    case REGID_R4DxMediaPreStopAbortDelay: m_preStopAbortDelay = value; return true;
    case REGID_PlayVolume:
      return dx_adjsv(m_handle, SV_VOLUMETBL, 0, static_cast<unsigned short>(value)) == 0 || (DXGSERR(), ApiErr(14));
    case REGID_PlaySpeed:
      return dx_adjsv(m_handle, SV_SPEEDTBL, 0, static_cast<unsigned short>(value)) == 0 || (DXGSERR(), ApiErr(13));
    case REGID_ClearSpeedVolumeDigits: return dx_clrsvcond(m_handle) == 0 || (DXGSERR(), ApiErr(12));
    // The volume REGID adds a speed digit and the speed REGID a volume digit.
    case REGID_R4DxVolumeDigit:
      // The index is the digit as a character code, 49 for '1', and the value is the adjustment
      // passed with it.
      return dx_addspddig(m_handle, static_cast<char>(indexes[0]), static_cast<short>(value)) == 0 ||
             (DXGSERR(), ApiErr(15));
    case REGID_R4DxSpeedDigit:
      return dx_addvoldig(m_handle, static_cast<char>(indexes[0]), static_cast<short>(value)) == 0 ||
             (DXGSERR(), ApiErr(16));
    case REGID_ScBusListenSlot: return dx_listen(m_handle, &one) == 0 || (DXGSERR(), ApiErr(17));
    default: *handled = false; return true;
  }
}

// Cases that only set a member change nothing on the board now; dialling, recording and the event
// handlers read them later.
bool CR4DxMedia::SetBoolParam(REGID id, bool value, bool* handled) {
  switch (id) {
    // This case and the next act on the write itself and do not look at 'value'.
    case REGID_R4DxMediaInitPerfectCallProgress:
      if (m_disabled) return DXERR(), Err(67, "%s", kDxDisabled);
      return dx_initcallp(m_handle) == 0 || (DXERR(), ApiErr(5));
    case REGID_R4DxMediaDisableAllToneDetection:
      // The flag is cleared only after the tones are gone, so a failed removal leaves it as it
      // was.
      if (!RemoveTones(4, false)) return false;
      m_disconnectTonesDefined = false;
      return true;
    case REGID_R4DxMediaEnableDialAnalysis: m_dialWithAnalysis = value; return true;
    case REGID_R4DxMediaIgnoreIdleToIdle: m_ignoreIdleToIdle = value; return true;
    case REGID_R4DxMediaUseAGCForRecord: m_useAGC = value; return true;
    case REGID_RecordBeep: m_recordBeep = value; return true;
    case REGID_AudioEventEnable:
      // The flag follows only after the library has accepted the mask, since WaitFor trusts it
      // before arming a wait.
      if (dx_setevtmsk(m_handle, value ? (DM_SILON | DM_SILOF) : 0) != 0) return DXGSERR(), ApiErr(5);
      m_audioEventsEnabled = value;
      return true;
    case REGID_R4DxMediaAudioDetected: m_audioDetected = value; return true;
    case REGID_R4DxMediaSilenceDetected: m_silenceDetected = value; return true;
    default: *handled = false; return true;
  }
}

// Without a positive timeout the operation completes at once with the stored flag. Otherwise it
// stays open: a timer is started, the waiting flag is set, and EndWait completes the operation
// when the matching event comes. For audio and 500 ms, timer 2 runs for 500 ms and DE_SILOF ends
// the wait; silence uses timer 3 and DE_SILON. EndWait kills timers by these numbers, so both
// places must agree.
bool CR4DxMedia::WaitFor(bool audio, int timeoutMs, bool* value) {
  *value = false;
  if (!m_audioEventsEnabled)
    return DXGSERR(), Err(audio ? 43 : 44, "Audio events must enabled before attempting to detect them.");
  if (timeoutMs < 1) return OperationComplete(audio ? m_audioDetected : m_silenceDetected);
  // The timer comes first, so if it cannot be set no waiting flag is left behind for a later event
  // to act on.
  if (!SetTechTimer(audio ? 2 : 3, static_cast<UINT>(timeoutMs))) return false;
  (audio ? m_waitingAudio : m_waitingSilence) = true;
  return SetAsyncResultBool(value);
}

// Teaches the channel to detect a tone, given as "id;name". Once the tone is open, each step runs
// only if the one before it succeeded, and no step returns early, so CToneMgr::Close matches the
// Open on every path.
bool CR4DxMedia::DefineTone(const char* text) {
  int id = 0;
  char name[kToneNameMax + 1] = {};
  if (!ParseToneText(text, &id, name))
    return DXGSERR(), Err(32, "Bad parameter %s, cannot get TID and ToneName", text ? text : "");
  CTone* tone = nullptr;
  if (!CToneMgr::Open(name, &tone)) return false;
  bool ok = BuildTone(*tone, id, 18, name, 19, true);
  // dx_addtone is given no tone id here: it adds the template built last, so BuildTone has to come
  // directly before it.
  if (ok && dx_addtone(m_handle, 0, 0) != 0) ok = (DXGSERR(), ApiErr(20));
  // Only the start of the tone is to be reported, so its end event is switched off again.
  if (ok && dx_distone(m_handle, id, DM_TONEOFF) != 0) ok = (DXGSERR(), ApiErr(21));
  // OnChannelStatus reports ids in this range as a remote disconnect rather than as a tone.
  if (ok && id >= kDxFirstDisconnectTone && id <= kDxLastDisconnectTone) m_disconnectTonesDefined = true;
  CToneMgr::Close(*tone);
  return ok;
}

// Redefines one of the library's own call-analysis tones. The dx_chg calls take no channel handle,
// so the change is not tied to this channel; a channel picks it up when dx_initcallp runs on it,
// as REGID_R4DxMediaInitPerfectCallProgress does.
bool CR4DxMedia::ChangeCallAnalysisTone(const char* text) {
  int id = 0;
  char name[kToneNameMax + 1] = {};
  if (!ParseToneText(text, &id, name))
    return DXGSERR(), Err(31, "Bad parameter %s, cannot get TID and ToneName", text ? text : "");
  CTone* tone = nullptr;
  if (!CToneMgr::Open(name, &tone)) return false;
  const CTone& t = *tone;
  // Codes of the frequency, duration and repetition steps by tone type.
  struct Steps {
    // A 0 stands for a step that the tone type does not run. With a dual cadence, a failing
    // dx_chgdur is reported as 29.
    int freq, dur, rep;
  };
  bool ok = true;
  // Runs the steps in order and stops at the first failure. A single tone passes 0 for the second
  // frequency and its variation; a continuous tone has no durations or repetitions to set.
  auto run = [&](Steps s, bool dual, bool cadence) {
    if (dx_chgfreq(id, t.GetFreq1(), t.GetFreq1Variation(), dual ? t.GetFreq2() : 0, dual ? t.GetFreq2Variation() : 0) != 0)
      return DXGSERR(), ApiErr(s.freq);
    if (!cadence) return true;
    if (dx_chgdur(id, t.GetOnTime(), t.GetOnTimeVariation(), t.GetOffTime(), t.GetOffTimeVariation()) != 0)
      return DXGSERR(), ApiErr(s.dur);
    if (dx_chgrepcnt(id, t.GetRepetitions()) != 0) return DXGSERR(), ApiErr(s.rep);
    return true;
  };
  switch (t.GetToneType()) {
    case TONETYPE_SingleContinuous: ok = run({23, 0, 0}, false, false); break;
    case TONETYPE_SingleCadence: ok = run({24, 25, 26}, false, true); break;
    case TONETYPE_DualContinuous: ok = run({27, 0, 0}, true, false); break;
    case TONETYPE_DualCadence: ok = run({28, 29, 30}, true, true); break;
    default: ok = (DXGSERR(), Err(22, "Unknown ToneType %d for %s", t.GetToneType(), name));
  }
  CToneMgr::Close(*tone);
  return ok;
}

// Installed by DialWithCompletion to break off a running dial. With EV_SYNC the call returns only
// once the channel has stopped.
bool CR4DxMedia::StopOnAbort(CDev* dev) {
  auto* self = static_cast<CR4DxMedia*>(dev);
  if (dx_stopch(self->m_handle, EV_SYNC) < 0) return DXGSERR(), self->ApiErr(37);
  return true;
}

// The abort routine goes in before the dial starts, so a running dial can be stopped from its
// first moment. If the dial does not start, the routine is taken out again.
bool CR4DxMedia::DialWithCompletion(const char* digits) {
  if (!SetAbortFunction(&CR4DxMedia::StopOnAbort)) return false;
  // With DX_CALLP the dial ends in TDX_CALLP, and the results are read before completion; without
  // it, it ends in TDX_DIAL.
  const auto mode = static_cast<unsigned short>(EV_ASYNC | (m_dialWithAnalysis ? DX_CALLP : 0));
  if (dx_dial(m_handle, digits, &m_cap, mode) < 0) {
    DXGSERR(), ApiErr(35);
    ClearAbortFunction();
    return false;
  }
  // Tells OnDialCompleted that an operation is waiting. Without the flag, the end of the dial
  // would only go through Idle and this operation would stay open.
  m_completionPending = true;
  return SetAsyncCompletion();
}

// Switching off closes the channel; switching on opens it again. Both use the
// shared handle of the channel name, so a later close never closes it twice.
bool CR4DxMedia::SwitchDevice(bool on) {
  if (GetState() != DEVSTATE_Idle) return DXGSERR(), Err(39, "This feature can only be used on an Idle Resource.");
  if (!on) {
    // Set before the close, so that from here on events, plays and recordings are refused instead
    // of using a closed handle.
    m_disabled = true;
    CloseChannel();
    return OperationComplete(true);
  }
  m_disabled = false;
  // Switching on a channel that is already open only clears the flag above.
  if (!m_opened) {
    if (!ReadChannelName(41, true) || !OpenChannel()) return false;
    m_opened = true;
    if (!RemoveTones(4, false)) return false;
    bool noPerfect = false;
    // Call analysis is set up unless the setting was read and forbids it; a failed read counts as
    // permission. The switch does not depend on the result of dx_initcallp.
    if (!GetDevBool(REGID_R4DxMediaPerfectCallAnalysisDisable, &noPerfect) || !noPerfect) dx_initcallp(m_handle);
  }
  return OperationComplete(true);
}
