// CR4AgTrunkEnumerator: the analog trunk technology's test of a channel and
// its entries: listening, the transmit slot of the line interface, the
// partners to be paired after the scan, and the station-board type.
#include "velim/r4agtrunkenumerator.h"

#include "vendor/d42.h"
#include "vendor/fax.h"
#include "vendor/voice.h"
#include "velim/errors.h"
#include "velim/profile.h"

namespace {
bool VendorErr(int code) { return ErrStore("R4AgTrunkEnumerator", __LINE__), ApiErr_(code, ""), false; }
}  // namespace

bool CR4AgTrunkEnumerator::IsTechDevice(bool* isTech) {
  *isTech = false;
  CT_DEVINFO info{};
  if (ag_getctinfo(m_hChannel, &info) != 0) return true;
  if (dx_getctinfo(m_hChannel, &info) != 0) return VendorErr(1);
  *isTech = IsAnalogFrontEnd(info);
  return true;
}

bool CR4AgTrunkEnumerator::WriteTechEntries(CTechProfile& p, int channelHandle) {
  const TECHTYPE tech = GetTechType();
  const int index = GetCurrentIndex();
  CT_DEVINFO info{};
  if (ag_getctinfo(channelHandle, &info) != 0) return VendorErr(2);
  // A PEB line is wired to its own voice channel.
  if (info.ct_busmode == CT_BMPEB) return CTechScanner::SetFixedListen(p, tech, index, TECHTYPE_R4DxMedia, -1);
  int32_t slot = -1;
  SC_TSINFO slots{1, &slot};
  if (ag_getxmitslot(channelHandle, &slots) != 0) return VendorErr(3);
  if (!CTechScanner::SetScBusTimeSlot(p, tech, index, slot) ||
      !CTechScanner::SetFreeListen(p, tech, index, LISTENBUSTYPE_SC, true))
    return false;
  bool fax = false;
  if (!CScanMgr::IsTechTypeIgnored(TECHTYPE_R4FxFax)) {
    const int handle = fx_open(m_szChannelName, 0);
    fax = handle != -1;
    if (fax) fx_close(handle);
  }
  if (!CTechScanner::SetRestrictedListen(p, tech, index, RESTYPE_Media, TECHTYPE_R4DxMedia, -1) ||
      (fax && !CTechScanner::SetRestrictedListen(p, tech, index, RESTYPE_Fax, TECHTYPE_R4FxFax, -1)) ||
      !p.SetDevBool(tech, index, REGID_DNISSupported, false) || !p.SetDevBool(tech, index, REGID_ANISupported, false))
    return false;
  const int type = ATD4_CHTYPE(channelHandle);
  if (type < 0) return VendorErr(4);
  if (type == 0) return true;
  return p.SetDevBool(tech, index, REGID_R4AgIsD42, true) && p.SetDevInt(tech, index, REGID_R4AgD42Type, type);
}
