// The conference scanners' common base: writes the profile entries of the
// conferences of one DSP device.
#pragma once
#include "velim/scanmgr.h"

class CR4ConfScanner : public CTechScanner {
 public:
  CR4ConfScanner() = default;
  CR4ConfScanner(const CR4ConfScanner&) = default;
  CR4ConfScanner& operator=(const CR4ConfScanner&) = default;
  ~CR4ConfScanner() override;

  bool DoScan(int firstTechIndex, int* devCount) override;

 protected:
  // Conferences 0 .. count - 1 of the DSP 'dspName' at indexes first, first + 1, ...
  bool WriteConfDevInfo(int first, const char* dspName, int board, int dsp, int count);
};

// Cuts a DSP device name ("dcbB1D2") after the board number: "dcbB1".
bool GetBoardDeviceName(const char* name, int* needed, int size, char* buffer);
