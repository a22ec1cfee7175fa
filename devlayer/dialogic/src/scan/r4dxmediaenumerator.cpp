// CR4DxMediaEnumerator: the voice channel technology's test of a channel and
// its entries, from what the board says about the channel.
#include "velim/r4dxmediaenumerator.h"

#include <cstdio>

#include "vendor/csp.h"
#include "vendor/srl.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"
#include "velim/errors.h"
#include "velim/profile.h"

namespace {

// The speech-processing parameter whose setting tells that the channel can
// be barged in on.
constexpr unsigned long kBargeInProbeParm = 0x2000021D;

// The vendor's reason for a failing call on the channel.
bool VendorErr(int code, int handle, const char* channelName, const char* function) {
  // The error text belongs to the device, so the handle must be the one the failed call used, and
  // still open.
  char text[256];
  std::snprintf(text, sizeof text, "%s %s: %s", channelName, function, ATDV_ERRMSGP(handle));
  return ErrStore("R4DxMediaEnumerator", __LINE__), ApiErr_(code, text), false;
}

// The channel's transmit slot; false when the call fails.
bool TransmitSlot(int handle, int* slot) {
  // The library writes the slot through the pointer in info, so value has to live until the call
  // returns.
  int32_t value = -1;
  SC_TSINFO info{1, &value};
  if (dx_getxmitslot(handle, &info) != 0) return false;
  *slot = value;
  return true;
}

// Finds out by trying: a channel that refuses the parameter has no barge-in.
bool SupportsBargeIn(int handle) {
  int on = 1;
  if (ec_setparm(handle, kBargeInProbeParm, &on) != 0) return false;
  // Switches the setting off again, so that the probe does not leave it on.
  int off = 0;
  ec_setparm(handle, kBargeInProbeParm, &off);
  return true;
}

bool WriteFeatureList(CTechProfile& p, TECHTYPE tech, int index, const FEATURE_TABLE& ft) {
  char text[512];
  std::snprintf(text, sizeof text, "p:0x%x r:0x%x t:0x%x e:0x%x f:0x%x fe:0x%x m:0x%x s:0x%x rc:0x%x", ft.ft_play,
                ft.ft_record, ft.ft_tone, ft.ft_e2p_brd_cfg, ft.ft_fax, ft.ft_front_end, ft.ft_misc, ft.ft_send,
                ft.ft_receive);
  return p.SetDevStr(tech, index, REGID_R4DxFeatureList, text);
}

}  // namespace

// Boards of the DM3 family are judged by their feature list, the others by their bus.
bool CR4DxMediaEnumerator::IsTechDevice(bool* isTech) {
  *isTech = false;
  CT_DEVINFO info{};
  if (dx_getctinfo(m_hChannel, &info) != 0) return VendorErr(1, m_hChannel, m_szChannelName, "dx_getctinfo");
  // Such a channel must be able to play, record or handle tones; one with none of these is not a
  // voice channel.
  if (info.ct_devfamily == CT_DFDM3) {
    FEATURE_TABLE ft{};
    if (dx_getfeaturelist(m_hChannel, &ft) != 0)
      return VendorErr(4, m_hChannel, m_szChannelName, "dx_getfeaturelist");
    *isTech = ft.ft_play != 0 || ft.ft_record != 0 || ft.ft_tone != 0;
    return true;
  }
  // A channel that gives no slot still counts when it is on a PEB, where its partner is fixed by
  // wiring. The slot's value is not needed here.
  int slot = -1;
  *isTech = TransmitSlot(m_hChannel, &slot) || info.ct_busmode == CT_BMPEB;
  return true;
}

// The entries for features and barge-in come before the first branch on the bus, so PEB channels
// get them too. The listening entries come last and differ by bus, family and front end.
bool CR4DxMediaEnumerator::WriteTechEntries(CTechProfile& p, int handle) {
  const TECHTYPE tech = GetTechType();
  const int index = GetCurrentIndex();
  CT_DEVINFO info{};
  if (dx_getctinfo(handle, &info) != 0) return VendorErr(2, handle, m_szChannelName, "dx_getctinfo");
  // An unreadable feature list just leaves the entry out; only a failed profile write ends the
  // call.
  if (FEATURE_TABLE ft{}; dx_getfeaturelist(handle, &ft) == 0 && !WriteFeatureList(p, tech, index, ft)) return false;
  if (SupportsBargeIn(handle) && !p.SetDevBool(tech, index, REGID_R4DxSupportsBargeIn, true)) return false;
  // A PEB channel hears only its own analog front end.
  if (info.ct_busmode == CT_BMPEB) return CTechScanner::SetFixedListen(p, tech, index, TECHTYPE_R4AgTrunk, -1);
  if (info.ct_devfamily == CT_DFDM3) {
    if (!p.SetDevBool(tech, index, REGID_R4DxMediaPerfectCallAnalysisDisable, true) ||
        !p.SetDevBool(tech, index, REGID_R4DxMediaEventMaskDisable, true) ||
        !p.SetDevBool(tech, index, REGID_R4DxMediaUseDigitCountEvents, true) ||
        !p.SetDevInt(tech, index, REGID_R4DxMediaCspParameterSet, 1) ||
        !p.SetDevBool(tech, index, REGID_R4DxMediaRecord2BeepDisabled, true))
      return false;
    // Without a DM3 board, a channel that has no slot gets a fixed listen with no partner and is
    // finished. One with a slot gets a trunk restriction with its partner still undefined, then
    // goes on to the bus entries below.
    if (!IsDm3BoardPresent()) {
      int slot = -1;
      if (!TransmitSlot(handle, &slot) || slot == -1)
        return CTechScanner::SetFixedListen(p, tech, index, TECHTYPE_Undefined, -1);
      if (!p.SetDevBool(tech, index, REGID_R4DxMediaUseDxCallpCPA, false) ||
          !CTechScanner::SetRestrictedListen(p, tech, index, RESTYPE_Trunk, TECHTYPE_Undefined, -1))
        return false;
    }
  } else if (!p.SetDevBool(tech, index, REGID_R4DxMediaUseDigitCountEvents, false) ||
             !p.SetDevInt(tech, index, REGID_R4DxMediaCspParameterSet, 0) ||
             !p.SetDevBool(tech, index, REGID_R4DxMediaRecord2BeepDisabled, false)) {
    return false;
  }
  // Read for both families; from here on, a channel without a slot is an error.
  int slot = -1;
  if (!TransmitSlot(handle, &slot)) return VendorErr(3, handle, m_szChannelName, "dx_getxmitslot");
  if (!CTechScanner::SetScBusTimeSlot(p, tech, index, slot) ||
      !CTechScanner::SetFreeListen(p, tech, index, LISTENBUSTYPE_SC, true))
    return false;
  // The trunk restriction needs both an analog family and an answer from the analog library. Its
  // index stays -1 until CR4AgTrunkScanner::DoPostScan finds the trunk with the same board and
  // channel.
  CT_DEVINFO front{};
  if (IsAnalogFrontEnd(info) && ag_getctinfo(handle, &front) == 0)
    return CTechScanner::SetRestrictedListen(p, tech, index, RESTYPE_Trunk, TECHTYPE_R4AgTrunk, -1);
  return true;
}
