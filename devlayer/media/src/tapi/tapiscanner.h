// Scanners of the TAPI lines: the trunk scanner writes one trunk per line,
// the media scanner one media device per line that has wave audio; a line
// with wave audio gets a fixed listen between its trunk and its media.
// Errors are reported as "TapiScanner".
#pragma once
#include <cstdint>

#include "tapi/tapi.h"
#include "velim/scanmgr.h"

class CTapiScanner : public CTechScanner {
 public:
  explicit CTapiScanner(bool trunks) : m_bTrunks(trunks) {}
  RESTYPE GetResType() override;
  TECHTYPE GetTechType() override;
  bool DoScan(int firstTechIndex, int* devCount) override;

 protected:
  // Line 'line' (the 'waveLines'-th line with wave audio so far).
  bool ScanDev(int first, uint32_t line, int* waveLines, int* written);
  // In and out wave ids of the line; *found false when it has none.
  bool GetWaveIds(uint32_t line, bool* found, uint32_t* in, uint32_t* out);
  bool CommonKeys(TECHTYPE tech, int index, uint32_t line, const LINEDEVCAPS& caps);
  bool MediaKeys(TECHTYPE tech, int index, uint32_t in, uint32_t out);

  HLINEAPP m_hLineApp = 0;
  uint32_t m_dwApiVersion = 0;
  bool m_bTrunks;
};

class CTapiTrunkScanner : public CTapiScanner {
 public:
  CTapiTrunkScanner() : CTapiScanner(true) {}
};

class CTapiMediaScanner : public CTapiScanner {
 public:
  CTapiMediaScanner() : CTapiScanner(false) {}
};
