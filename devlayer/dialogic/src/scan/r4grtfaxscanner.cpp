// CR4GrtFaxScanner: asks the GammaFax library for its channels and writes
// one device entry per channel with its SC-bus slot.
#include "velim/r4grtfaxscanner.h"

#include <cstdio>

#include "vendor/gammafax.h"
#include "velim/busutil.h"
#include "velim/errors.h"
#include "velim/profile.h"

#define SCANERR() ErrStore("R4GrtFaxScanner", __LINE__)

CR4GrtFaxScanner::~CR4GrtFaxScanner() = default;

// Trouble in the library ends the scan but still returns true, with the channels counted so far;
// only a failed profile write returns false.
bool CR4GrtFaxScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  if (gfdQueryStatus(0) != 0) return true;
  const int channels = gfdGetMemNumChannel(0);
  if (channels <= 0) return SCANERR(), ApiErr_(1, ""), true;
  if (grtInit(1, channels, 0) != 0) return SCANERR(), ApiErr_(2, ""), true;
  if (ScBusEnter() != 0) {
    SCANERR(), Err_(3, "GammaScEnter failed");
    ScBusExit();
    // grtInit has succeeded by now, so the channels must be stopped on this way out too.
    grtStop(1, channels);
    return true;
  }
  bool ok = true;
  for (int channel = 1; channel <= channels; ++channel) {
    int32_t slot = -1;
    SC_TSINFO slots{1, &slot};
    // The first channel without a slot ends the loop, and ok stays true. If channel 3 of 4 fails,
    // the count is 2.
    if (ScBusGetXmitSlot(channel, &slots) < 0) break;
    if (!WriteDevProfile(channel, slot)) {
      ok = false;
      break;
    }
    *devCount = channel;
  }
  // Undone in the reverse order of the start: first the bus, then the channels.
  ScBusExit();
  grtStop(1, channels);
  return ok;
}

bool CR4GrtFaxScanner::WriteDevProfile(int channel, int slot) {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE t = GetTechType();
  // Library channels count from 1, profile entries from 0: channel 3 goes to entry 2 and is named
  // R4GrtFax3.
  const int index = channel - 1;
  char description[64], name[32];
  std::snprintf(description, sizeof description, "GammaLink Fax Channel %d", channel);
  std::snprintf(name, sizeof name, "R4GrtFax%d", channel);
  return SetScBusTimeSlot(p, t, index, slot) && SetFreeListen(p, t, index, LISTENBUSTYPE_SC, true) &&
         p.SetDevInt(t, index, REGID_SubDevIndex, channel) && p.SetDevStr(t, index, REGID_Description, description) &&
         p.SetDevStr(t, index, REGID_DevName, name);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef SCANERR
