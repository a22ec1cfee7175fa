// Scanners of the simulated telephone's two devices.
#include "velim/simscanners.h"

#include "inikeys/ini_keys.h"
#include "velim/profile.h"

// Writes the profile entries of the simulated trunk and its media device, each naming the other's
// device 0 as its fixed listen partner. The device count stays 0 until every write has succeeded,
// so a failed scan reports no device.
bool CSimTrunkScanner::DoScan(int first, int* devCount) {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE t = TECHTYPE_SimTrunk;
  *devCount = 0;
  if (!p.SetDevStr(t, first, REGID_DevName, "PhoneSimTrunk") ||
      !SetFixedListen(p, t, first, TECHTYPE_SimMedia, 0) ||
      !p.SetDevBool(t, first, REGID_ANISupported, true) ||
      !p.SetDevBool(t, first, REGID_DNISSupported, true))
    return false;
  *devCount = 1;
  return true;
}

bool CSimMediaScanner::DoScan(int first, int* devCount) {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE t = TECHTYPE_SimMedia;
  *devCount = 0;
  // The wave device ids come from the ini settings and are copied into the profile for the media
  // device.
  const int in = ini_read(ini_key::SimMediaScanner_WaveIn);
  const int out = ini_read(ini_key::SimMediaScanner_WaveOut);
  if (!p.SetDevStr(t, first, REGID_DevName, "PhoneSimMedia") ||
      !SetFixedListen(p, t, first, TECHTYPE_SimTrunk, 0) ||
      !p.SetDevInt(t, first, REGID_WaveInId, in) || !p.SetDevInt(t, first, REGID_WaveOutId, out))
    return false;
  *devCount = 1;
  return true;
}
