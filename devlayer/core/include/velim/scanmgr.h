// Technology scanning: each technology's scanner (a CTechScanner) finds its
// devices and writes them into a CTechProfile. The configurator registers the
// scanners with CScanMgr, runs CScanMgr::Scan, which empties the profile and
// runs every registered scanner in registration order, and saves the result.
// Only one scan runs at a time on the machine (named mutex
// "Tarnwick.Mutex.VUX.Scan"). Technologies listed by short name in section
// [ProfileExcludeTechnologies] of Velim.INI are left out of every scan.
#pragma once
#include <cstdint>

#include "velim/enums.h"
#include "velim/regid.h"

class CTechProfile;

class CScanMonitor {
 public:
  virtual void OnScanStart() = 0;
  virtual void OnTechScanStart(TECHTYPE tech) = 0;
  // devCount: the technology's DevCount in the profile (0 when it found none).
  virtual void OnTechScanEnd(TECHTYPE tech, int devCount) = 0;
  // An excluded technology's scanner was offered for registration.
  virtual void OnTechSkipped(TECHTYPE tech) = 0;
  virtual void OnScanEnd() = 0;

 protected:
  ~CScanMonitor() = default;
};

// A monitor for tools and tests that scan without reporting progress.
class CQuietScanMonitor final : public CScanMonitor {
 public:
  void OnScanStart() override {}
  void OnTechScanStart(TECHTYPE) override {}
  void OnTechScanEnd(TECHTYPE, int) override {}
  void OnTechSkipped(TECHTYPE) override {}
  void OnScanEnd() override {}
};

class CTechScanner {
 public:
  CTechScanner() = default;
  CTechScanner(const CTechScanner&) = default;
  CTechScanner& operator=(const CTechScanner&) = default;
  virtual ~CTechScanner();
  virtual RESTYPE GetResType() = 0;
  virtual TECHTYPE GetTechType() = 0;
  // Writes the device entries numbered from firstTechIndex; *devCount = found.
  virtual bool DoScan(int firstTechIndex, int* devCount) = 0;
  // Runs once the technology entry is complete.
  virtual bool DoPostScan();

  // Scans one technology into 'profile' (called by the manager).
  bool Scan(CTechProfile& profile);

  // Writers of a device entry's listen and routing values; each stops at its
  // first failing write.
  static bool SetFreeListen(CTechProfile& profile, TECHTYPE tech, int index, LISTENBUSTYPE bus,
                            bool unlistenSupported);
  static bool SetFixedListen(CTechProfile& profile, TECHTYPE tech, int index, TECHTYPE target,
                             int targetIndex);
  static bool SetNoListen(CTechProfile& profile, TECHTYPE tech, int index);
  static bool SetVirtualListen(CTechProfile& profile, TECHTYPE tech, int index);
  static bool SetProxyServer(CTechProfile& profile, TECHTYPE tech, int index, TECHTYPE server,
                             int serverIndex);
  static bool SetScBusTimeSlot(CTechProfile& profile, TECHTYPE tech, int index, int slot);
  static bool SetRestrictedListen(CTechProfile& profile, TECHTYPE tech, int index, RESTYPE res,
                                  TECHTYPE target, int targetIndex);
  static bool SetCanListenTo(CTechProfile& profile, TECHTYPE tech, int index, RESTYPE res,
                             TECHTYPE target, int targetIndex);

 protected:
  CTechProfile* m_pProfile = nullptr;

 private:
  static bool TechTypeToRestrictRegid(RESTYPE res, REGID* typeId, REGID* indexId);
  static bool TechTypeToCanListenToRegid(RESTYPE res, REGID* typeId, REGID* indexId);
};

class CScanMgr {
 public:
  // Adds a scanner for the next scans; it must live until they are over.
  static bool RegisterScanner(CTechScanner& scanner, CScanMonitor& monitor);
  // Empties 'profile' and runs every registered scanner into it (not saved).
  static bool Scan(CTechProfile& profile, CScanMonitor& monitor);
  // In the exclusion list read by the manager's initialisation.
  static bool IsTechTypeIgnored(TECHTYPE tech);
  // Forgets registrations, exclusions and the initialisation (tests).
  static void Reset();
};

// Walks the devices of a board technology one by one for its scanner.
class CDeviceEnumerator {
 public:
  CDeviceEnumerator(TECHTYPE tech, RESTYPE res) : m_eTechType(tech), m_eResType(res) {}
  virtual ~CDeviceEnumerator();
  virtual TECHTYPE GetTechType();
  virtual RESTYPE GetResType();
  virtual bool GetDevName(char* buffer, int size, int* needed) = 0;
  virtual bool GetDescription(char* buffer, int size, int* needed) = 0;
  virtual bool Reset() = 0;
  virtual bool FindNext(bool* found) = 0;
  virtual bool WriteDevEntries(CTechProfile& profile) = 0;
  virtual bool CloseCurrent() = 0;

  bool Next(bool* found);
  bool Advance();
  int GetCurrentIndex() const { return m_iBaseIndex + m_iCount; }
  bool WriteDevInfo(CTechProfile& profile, int baseIndex);

 private:
  bool Start();

  bool m_bStarted = false;
  int m_iCount = 0;
  int m_iBaseIndex = 0;
  TECHTYPE m_eTechType;
  RESTYPE m_eResType;
};
