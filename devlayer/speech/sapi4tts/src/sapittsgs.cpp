// CSapiTTS: speed and volume on the device scales over the engine's ranges,
// and the parameters by identifier (pitch, real time).
#include <algorithm>

#include "sapiparts.h"
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/sapitts.h"

// Translates the device's small scales into the engine's own numbers and back, using the ranges
// LearnRanges stored when the mode was selected. Speed runs from -10 to 10 around the default,
// volume from -10 to 0 between the lowest and highest. Pitch and real time pass through by
// identifier, with two negative values standing for the ends of the range. With no mode selected
// there is no attributes interface, and these calls fail.
#define SAPISTORE() ErrStore("SapiTTS", __LINE__)
#define GSSTORE() ErrStore("SapiTTSGS", __LINE__)

using namespace sapitts;

namespace {

constexpr int kScaleSteps = 10;
constexpr WORD kPitchLowest = 0, kPitchHighest = 0xFFFF;
constexpr DWORD kRealTimeLowest = 0, kRealTimeHighest = 0xFFFFFFFF;

// A tenth of a range, the difference taken as unsigned.
DWORD Tenth(DWORD high, DWORD low) { return static_cast<DWORD>(static_cast<DWORD>(high - low) * 0.1); }

}  // namespace

bool CSapiTTS::DoGetSpeed(int* speed) {
  DWORD s = 0;
  if (!m_pAttributes || FAILED(m_pAttributes->SpeedGet(&s))) return SAPISTORE(), Err(63, "Error in SpeedGet()");
  if (s == m_dwDefaultSpeed) return *speed = 0, true;
  const bool up = s > m_dwDefaultSpeed;
  // The two sides of the default have steps of their own. With 70, 170 and 470 as lowest, default
  // and highest, 290 reads as 120 / 30 = 4 and 120 as -50 / 10 = -5.
  const DWORD step = up ? Tenth(m_dwMaxSpeed, m_dwDefaultSpeed) : Tenth(m_dwDefaultSpeed, m_dwMinSpeed);
  // A range under ten steps wide: the nearest end of the scale.
  if (step == 0) return *speed = up ? kScaleSteps : -kScaleSteps, true;
  *speed = static_cast<int>((static_cast<long long>(s) - m_dwDefaultSpeed) / static_cast<long long>(step));
  return true;
}

bool CSapiTTS::DoSetSpeed(int speed) {
  DWORD value = m_dwDefaultSpeed;
  // A negative speed turns into a large unsigned factor, and the product wraps round to a
  // subtraction: default 170 with steps of 10 and speed -4 gives 130. Speeds beyond 10 either way
  // count as 10, and 0 sets the exact default.
  if (speed < 0)
    value = m_dwDefaultSpeed + Tenth(m_dwDefaultSpeed, m_dwMinSpeed) * std::max(speed, -kScaleSteps);
  else if (speed > 0)
    value = m_dwDefaultSpeed + Tenth(m_dwMaxSpeed, m_dwDefaultSpeed) * std::min(speed, kScaleSteps);
  if (!m_pAttributes || FAILED(m_pAttributes->SpeedSet(value))) return SAPISTORE(), Err(64, "Error in SpeedSet()");
  return true;
}

bool CSapiTTS::DoGetVolume(int* volume) {
  DWORD v = 0;
  if (!m_pAttributes || FAILED(m_pAttributes->VolumeGet(&v))) return SAPISTORE(), Err(65, "Error in VolumeGet()");
  // The step stays fractional here and the quotient is rounded, to undo the truncation in
  // DoSetVolume. Over 0 to 65535, -5 is set as 5 * 6553 = 32765; divided by 6553.5 that is just
  // under 5, which would read back as -6 without rounding. A range of no width reads as 0.
  const double step = static_cast<DWORD>(m_dwMaxVolume - m_dwMinVolume) * 0.1;
  *volume = step > 0 ? static_cast<int>(((v & 0xFFFF) - m_dwMinVolume) / step + 0.5) - kScaleSteps : 0;
  return true;
}

bool CSapiTTS::DoSetVolume(int volume) {
  // Anything above 0 counts as 0, the loudest, and anything under -10 as the lowest volume.
  const int v = std::clamp(volume, -kScaleSteps, 0);
  const DWORD value = m_dwMinVolume + Tenth(m_dwMaxVolume, m_dwMinVolume) * static_cast<DWORD>(v + kScaleSteps);
  if (!m_pAttributes || FAILED(m_pAttributes->VolumeSet(value))) return SAPISTORE(), Err(66, "Error in VolumeSet()");
  return true;
}

// ---- parameters by identifier ----

bool CSapiTTS::DoGetInt(REGID id, const int* indexes, int count, int* value) {
  if (id != REGID_SapiTTSPitch && id != REGID_SapiTTSRealTime)
    return GSSTORE(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(244, "'Device RegId not supported' Bad nr. input params (%d)", count);
  (void)indexes;
  ClearAbortFunction();
  // No selected mode gives the same error code as a failed engine call, 1 for pitch and 3 for real
  // time.
  if (!m_pAttributes) return GSSTORE(), Err(id == REGID_SapiTTSPitch ? 1 : 3, "%s",
                                         id == REGID_SapiTTSPitch ? "Could not get pitch" : "Could not get 'RealTime'");
  if (id == REGID_SapiTTSPitch) {
    WORD pitch = 0;
    if (FAILED(m_pAttributes->PitchGet(&pitch))) return GSSTORE(), Err(1, "Could not get pitch");
    *value = pitch;
  } else {
    DWORD realTime = 0;
    if (FAILED(m_pAttributes->RealTimeGet(&realTime))) return GSSTORE(), Err(3, "Could not get 'RealTime'");
    *value = static_cast<int>(realTime);
  }
  // Reached only on success; the failures above return without completing the operation.
  return OnOperationComplete(true);
}

bool CSapiTTS::DoGetBool(REGID id, const int*, int count, bool* value) {
  if (id != REGID_SapiTTSRealTimeSupported)
    return GSSTORE(), Err(251, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(241, "'Device RegId not supported' Bad nr. input params (%d)", count);
  ClearAbortFunction();
  DWORD realTime = 0;
  // Without a mode the result is E_FAIL, which ends in the error branch and is not mistaken for
  // "not supported".
  const HRESULT hr = m_pAttributes ? m_pAttributes->RealTimeGet(&realTime) : E_FAIL;
  // An engine that does not implement the call has answered the question; only other failures are
  // errors.
  if (hr == E_NOTIMPL) {
    *value = false;
  } else if (SUCCEEDED(hr)) {
    *value = true;
  } else {
    return GSSTORE(), Err(5, "Could not determine support for 'RealTime'");
  }
  return OnOperationComplete(true);
}

bool CSapiTTS::DoSetInt(REGID id, const int*, int count, int value) {
  if (id != REGID_SapiTTSPitch && id != REGID_SapiTTSRealTime)
    return GSSTORE(), Err(243, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(242, "'Device RegId not supported' Bad nr. input params (%d)", count);
  ClearAbortFunction();
  if (id == REGID_SapiTTSPitch) {
    // The values -1 and -2 ask for the lowest and highest pitch. Others are cut to 16 bits, so
    // only 0 to 65535 arrive unchanged.
    const WORD pitch = value == -1 ? kPitchLowest : value == -2 ? kPitchHighest : static_cast<WORD>(value);
    if (!m_pAttributes || FAILED(m_pAttributes->PitchSet(pitch))) return GSSTORE(), Err(2, "Could not set pitch");
  } else {
    // The same two values ask for the ends of the real time range, here 32 bits wide.
    const DWORD rt = value == -1 ? kRealTimeLowest : value == -2 ? kRealTimeHighest : static_cast<DWORD>(value);
    if (!m_pAttributes || FAILED(m_pAttributes->RealTimeSet(rt))) return GSSTORE(), Err(4, "Could not set 'RealTime'");
  }
  return OnOperationComplete(true);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef GSSTORE
