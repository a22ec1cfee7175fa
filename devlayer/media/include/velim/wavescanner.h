// CWaveScanner: finds the sound cards for TECHTYPE_WaveMedia. Velim.INI
// [WaveScanner] may list them: WaveDeviceID0=<in>,<out>, WaveDeviceID1=...
// up to the first missing or empty key, each side a wave device id or
// "None"; an entry of two "None" is skipped and the devices described are
// numbered without gaps. Without that section every wave device pair i
// (as many inputs as outputs) becomes one device. Errors are reported under
// "WaveMediaScanner".
#pragma once
#include "velim/scanmgr.h"

class CWaveScanner : public CTechScanner {
 public:
  RESTYPE GetResType() override { return RESTYPE_Media; }
  TECHTYPE GetTechType() override { return TECHTYPE_WaveMedia; }
  bool DoScan(int firstTechIndex, int* devCount) override;

  // The [WaveScanner] entries; *found false when the section has no key.
  bool ReadIniEntries(int first, int* devCount, bool* found);
  // "<in>,<out>" of entry 'key' into two ids (-2 for "None").
  bool ParseINIEntry(const char* key, const char* value, int* in, int* out);
  bool ScanWaveDev(int index, int in, int out);
};
