// CSWVR's echo-canceller settings on the partner channel: the engine's own,
// saved when a blocking command ends and put back when the next starts, and
// the media device's, set in between.
#include "swvr.h"

// A macro rather than a function, so that __LINE__ gives the line of the failing call and not one
// fixed line.
#define SWSTORE() ErrStore("SwVr", __LINE__)

namespace {

// Index into engineCsp. The order differs from that of kRows, which is harmless since each row
// names its slot, but two rows must not share one.
enum Slot { kXfer, kVad, kBargeIn, kBargeInOnly, kTap, kAdapt, kNlp, kPlayThresh, kNonPlayThresh, kPlayTrigg,
            kNonPlayTrigg, kPlayWindow, kNonPlayWindow, kSnr };

// One canceller setting, with an error code for each phase, so that a code alone tells both the
// setting and the step: for DXCH_BARGEIN 84 is reading, 85 setting and 86 restoring.
struct CspRow {
  unsigned long id;
  const char* name;
  Slot slot;
  int getCode, setCode, restoreCode;
  int mediaValue;
  bool needsBargeInOnly;  // only where the board has the setting
  bool fullSetOnly;       // not with parameter set 1
};

// In the order they are read, set and restored.
constexpr CspRow kRows[] = {
    {0x2000021D, "DXCH_BARGEIN", kBargeIn, 84, 85, 86, 0, false, false},
    {0x30000009, "DXCH_BARGEINONLY", kBargeInOnly, 89, 103, 116, 1, true, false},
    {0x2000021B, "DXCH_EC_TAP_LENGTH", kTap, 90, 128, 113, 48, false, false},
    {0x20000215, "DXCH_SPEECHPLAYTHRESH", kPlayThresh, 93, 106, 119, -40, false, false},
    {0x20000216, "DXCH_SPEECHPLAYTRIGG", kPlayTrigg, 95, 108, 121, 10, false, false},
    {0x20000218, "DXCH_SPEECHPLAYWINDOW", kPlayWindow, 97, 110, 123, 10, false, false},
    {0x20000214, "DXCH_SPEECHSNR", kSnr, 99, 112, 125, -12, false, false},
    {0x2000021C, "ECCH_NLP", kNlp, 92, 105, 118, 0, false, false},
    {0x2000021F, "ECCH_VADINITIATED", kVad, 88, 102, 115, 1, false, false},
    {0x30000005, "ECCH_XFERBUFFERSIZE", kXfer, 87, 101, 114, 0x4000, false, false},
    {0x2000021A, "DXCH_SPEECHNONPLAYTHRESH", kNonPlayThresh, 94, 107, 120, -40, false, true},
    {0x20000217, "DXCH_SPEECHNONPLAYTRIGG", kNonPlayTrigg, 96, 109, 122, 10, false, true},
    {0x20000219, "DXCH_SPEECHNONPLAYWINDOW", kNonPlayWindow, 98, 111, 124, 10, false, true},
    {0x2000021E, "ECCH_ADAPTMODE", kAdapt, 91, 104, 117, 0, false, true},
};
// Replaces the table's 48 when parameter set 1 is in use; a failure is then reported as 100
// instead of the row's 128.
constexpr int kTapForParameterSet1 = 128;
constexpr int kTapSet1Code = 100;

}  // namespace

bool CSWVR::SaveAndSetMediaCsp() {
  if (!cspEnabled) return true;
  const bool set1 = cspParameterSet == 1;
  // Everything is read before anything is set, so a failed read leaves the channel as it was and
  // no media value can be saved as the engine's.
  for (const CspRow& r : kRows) {
    if ((r.needsBargeInOnly && !bargeInOnlySupported) || (r.fullSetOnly && set1)) continue;
    if (ec_getparm(channel, r.id, &engineCsp[r.slot]) == -1) return SWSTORE(), Err(r.getCode, "Could not get %s", r.name);
  }
  for (const CspRow& r : kRows) {
    // Rows of the full set are left out here whatever the parameter set is; the last loop sets
    // them.
    if ((r.needsBargeInOnly && !bargeInOnlySupported) || r.fullSetOnly) continue;
    // A local copy, because ec_setparm takes the address of the value and the table is constant.
    int value = r.mediaValue;
    int code = r.setCode;
    if (r.slot == kTap) {
      if (!set1) continue;  // set with the full set below
      value = kTapForParameterSet1;
      code = kTapSet1Code;
    }
    if (ec_setparm(channel, r.id, &value) == -1) return SWSTORE(), Err(code, "Could not set %s to %d", r.name, value);
  }
  if (set1) return true;
  // Full set only: the tap length of 48 and the four fullSetOnly rows, after all common settings
  // are in place.
  for (const CspRow& r : kRows) {
    if (r.slot != kTap && !r.fullSetOnly) continue;
    int value = r.mediaValue;
    if (ec_setparm(channel, r.id, &value) == -1)
      return SWSTORE(), Err(r.setCode, "Could not set %s to %d", r.name, value);
  }
  return true;
}

// Needs an earlier SaveAndSetMediaCsp, since engineCsp holds only zeros until then.
bool CSWVR::RestoreEngineCsp() {
  if (!cspEnabled) return true;
  const bool set1 = cspParameterSet == 1;
  for (const CspRow& r : kRows) {
    // Must skip the same rows as the reading loop above. A row skipped there but written here
    // would put an unsaved value on the channel.
    if ((r.needsBargeInOnly && !bargeInOnlySupported) || (r.fullSetOnly && set1)) continue;
    int value = engineCsp[r.slot];
    if (ec_setparm(channel, r.id, &value) == -1)
      return SWSTORE(), Err(r.restoreCode, "Could not set %s to %d", r.name, value);
  }
  return true;
}
