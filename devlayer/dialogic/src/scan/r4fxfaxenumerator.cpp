// CR4FxFaxEnumerator: the fax technology's test of a channel and its
// entries, from what the fax resource says about its bus.
#include "velim/r4fxfaxenumerator.h"

#include <cstdio>

#include "vendor/fax.h"
#include "vendor/voice.h"
#include "velim/errors.h"
#include "velim/profile.h"

namespace {

// Feature bit of a fax resource that runs over IP (T.38) and has no slot.
constexpr unsigned kFaxFeatureT38 = 0x40;

bool FaxVendorErr(int code, int handle, const char* channelName, const char* function) {
  char text[256];
  std::snprintf(text, sizeof text, "%s %s: %s", channelName, function, ATDV_ERRMSGP(handle));
  return ErrStore("R4FxFaxEnumerator", __LINE__), ApiErr_(code, text), false;
}

}  // namespace

bool CR4FxFaxEnumerator::IsTechDevice(bool* isTech) {
  const int fax = fx_open(m_szChannelName, 0);
  *isTech = fax != -1;
  if (*isTech) fx_close(fax);
  return true;
}

bool CR4FxFaxEnumerator::WriteTechEntries(CTechProfile& p, int channelHandle) {
  const TECHTYPE tech = GetTechType();
  const int index = GetCurrentIndex();
  const int fax = fx_open(m_szChannelName, 0);
  if (fax < 0) return FaxVendorErr(3, channelHandle, m_szChannelName, "fx_open");
  if (FEATURE_TABLE ft{}; dx_getfeaturelist(channelHandle, &ft) == 0 && (ft.ft_fax & kFaxFeatureT38)) {
    fx_close(fax);
    return CTechScanner::SetVirtualListen(p, tech, index) && p.SetDevBool(tech, index, REGID_R4FxFaxIsT38, true);
  }
  CT_DEVINFO info{};
  if (fx_getctinfo(fax, &info) != 0) {
    FaxVendorErr(1, fax, m_szChannelName, "fx_getctinfo");
    fx_close(fax);
    return false;
  }
  // A PEB resource hears only its own analog front end.
  if (info.ct_busmode == CT_BMPEB) {
    fx_close(fax);
    return CTechScanner::SetFixedListen(p, tech, index, TECHTYPE_R4AgTrunk, -1);
  }
  int32_t slot = -1;
  SC_TSINFO slots{1, &slot};
  const bool slotRead = fx_getxmitslot(fax, &slots) == 0;
  if (!slotRead) FaxVendorErr(2, fax, m_szChannelName, "fx_getxmitslot");
  fx_close(fax);
  if (!slotRead) return false;
  if (!CTechScanner::SetScBusTimeSlot(p, tech, index, slot) ||
      !CTechScanner::SetFreeListen(p, tech, index, LISTENBUSTYPE_SC, true))
    return false;
  CT_DEVINFO front{};
  if (IsAnalogFrontEnd(info) && ag_getctinfo(channelHandle, &front) == 0)
    return CTechScanner::SetRestrictedListen(p, tech, index, RESTYPE_Trunk, TECHTYPE_R4AgTrunk, -1);
  return true;
}
