// What the device base needs of the device manager and the multicast
// manager. Those components install their functions here when they start
// (SetDevLink); the device base calls them through GetDevLink. A missing
// function makes the step that needs it fail with error 116 of the device
// base ("... is not available"), never succeed silently.
#pragma once
#include "velim/enums.h"

class CDev;
class CEvent;

struct DevLink {
  // CDevMgr::TechToRes: (technology, index) -> (resource type, index).
  bool (*TechToRes)(TECHTYPE tech, int techIndex, RESTYPE* res, int* resIndex) = nullptr;
  // CDevMgr::GetDevPtr: the open device there; reports error 44 when none.
  bool (*GetDevPtr)(RESTYPE res, int resIndex, CDev** dev) = nullptr;
  // CDevMgr::DevCloseCallBack: the device reached DEVSTATE_Closed; the
  // manager releases its resource and deletes it.
  bool (*DevCloseCallBack)(CDev* dev) = nullptr;
  // CDevMgr::GetTechTypeCount / GetTechTypes (ascending) / GetTechDevCount.
  bool (*GetTechTypeCount)(int* count) = nullptr;
  bool (*GetTechTypes)(TECHTYPE* techs) = nullptr;
  bool (*GetTechDevCount)(TECHTYPE tech, int* count) = nullptr;
  // Multicast manager: subscribe the device to (group name, interest).
  bool (*SubscribeMulticast)(CDev& dev, const char* name, const char* interest) = nullptr;
  // Multicast manager: whether the event is a multicast event and its kind;
  // false when the kind of a multicast event cannot be read.
  bool (*MulticastKind)(const CEvent& event, bool* isMulticast, MULTICAST* kind) = nullptr;
};

// Installs every non-null function of 'link' (the others stay as they were).
void SetDevLink(const DevLink& link);
const DevLink& GetDevLink();
// Forgets every installed function.
void ClearDevLink();
