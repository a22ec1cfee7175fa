// The two monitors of a trunk. CTrunkDevMediaMonitor sits in front of a
// frozen media device's own monitor: it withholds the media device's
// callbacks while the trunk runs an operation of its own there and turns the
// media device's return to Idle into the end of that operation.
// CTrunkDevTrunkMonitor sits in front of the client's monitor of the trunk
// while the trunk is open. Neither touches its members after handing a
// callback on, since the trunk may retire the monitor during the call.
#pragma once
#include "velim/devmonitor.h"

class CMediaDev;
class CTrunkDev;

class CTrunkDevMediaMonitor : public CDevMonitor {
 public:
  CTrunkDevMediaMonitor(CTrunkDev& trunk, CMediaDev& media, CDevMonitor* previous)
      : m_pTrunk(&trunk), m_pMedia(&media), m_pPrevious(previous) {}

  bool OnOperationComplete(bool result) override;
  bool OnTechEvent(const CEvent& event) override;
  bool OnNotify(NOTIFYTYPE type, bool value) override;
  bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file,
                     int line) override;

  CDevMonitor* GetPrevious() const { return m_pPrevious; }
  // The media device is being destroyed: the trunk forgets it.
  bool OnMediaGone();

 private:
  CTrunkDev* m_pTrunk;
  CMediaDev* m_pMedia;
  CDevMonitor* m_pPrevious;
};

class CTrunkDevTrunkMonitor : public CDevMonitor {
 public:
  CTrunkDevTrunkMonitor() = default;

  bool OnOperationComplete(bool result) override;
  bool OnTechEvent(const CEvent& event) override;
  bool OnNotify(NOTIFYTYPE type, bool value) override;
  bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file,
                     int line) override;
  bool Release() override;

  bool SetPrevious(CDevMonitor* previous) {
    m_pPrevious = previous;
    return true;
  }
  bool SetTrunk(CTrunkDev* trunk) {
    m_pTrunk = trunk;
    return true;
  }

 private:
  CDevMonitor* m_pPrevious = nullptr;
  CTrunkDev* m_pTrunk = nullptr;
};
