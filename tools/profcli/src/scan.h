// The technology scan of -S: every scanner this build has, registered with
// the layer's scan manager, progress to the console and the log.
#pragma once
#include "velim/scanmgr.h"

class CProfileScanMonitor final : public CScanMonitor {
 public:
  void OnScanStart() override;
  void OnTechScanStart(TECHTYPE tech) override;
  void OnTechScanEnd(TECHTYPE tech, int devCount) override;
  void OnTechSkipped(TECHTYPE tech) override;
  void OnScanEnd() override;

 private:
  bool m_bSkippedHeader = true;
};

bool ScanProfile(CScanMonitor& monitor);
