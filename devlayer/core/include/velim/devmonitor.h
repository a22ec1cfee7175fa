// The client's callback interface of one device. The layer calls it only on
// the thread that opened the device; it never deletes a client's monitor.
// Every base version does nothing and returns true.
#pragma once
#include "velim/enums.h"

class CDev;
class CEvent;

class CDevMonitor {
 public:
  CDevMonitor() = default;
  virtual ~CDevMonitor();
  CDevMonitor(const CDevMonitor&) = delete;
  CDevMonitor& operator=(const CDevMonitor&) = delete;

  // An operation marked for asynchronous completion ended.
  virtual bool OnOperationComplete(bool result);
  // An event reached the device, before the device's own handling.
  virtual bool OnTechEvent(const CEvent& event);
  // Tone, word, remote disconnect; the layer always passes true.
  virtual bool OnNotify(NOTIFYTYPE type, bool value);
  // 'file' and 'line' locate the site that set the new state.
  virtual bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file,
                             int line);
  // Never called by the layer; for the client's own bookkeeping.
  virtual bool Release();

  bool SetDev(const CDev& dev);
  bool GetDev(CDev** dev) const;

 private:
  CDev* m_dev = nullptr;
};

// Forwards every call to the first and then the second monitor, ignoring
// their results.
class CDevMonitorPair : public CDevMonitor {
 public:
  CDevMonitorPair(CDevMonitor& first, CDevMonitor& second) : m_first(first), m_second(second) {}

  bool OnOperationComplete(bool result) override;
  bool OnTechEvent(const CEvent& event) override;
  bool OnNotify(NOTIFYTYPE type, bool value) override;
  bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file,
                     int line) override;
  bool Release() override;

 private:
  CDevMonitor& m_first;
  CDevMonitor& m_second;
};
