// The device manager's stores and records, shared by its sources.
#pragma once
#include <atomic>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/wintypes.h"
#include "velim/critsec.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

#define MGRSTORE() ErrStore("devmgr", __LINE__)

struct TECHSTORE {
  TECHTYPE eTechType;
  RESTYPE eResType;
  int iDevCount;
  int iFirstResIndex;  // -1 when it has no devices in the numbering
  CDevFactory* pFactory;
  CRouterInfoFactory* pRouterInfoFactory;
};

struct RESSTORE {
  RESTYPE eResType;
  int iDevCount;
};

struct DEVINFO {
  CDev* pDev;
  HANDLE hMutex;
  HWND hWnd;
  int iOpen;  // cleared when the device closes
};

using TechMap = std::map<TECHTYPE, TECHSTORE>;
using ResMap = std::map<RESTYPE, RESSTORE>;
using DevKey = std::pair<RESTYPE, int>;
using DevMap = std::map<DevKey, DEVINFO>;

struct DevMgrData {
  TechMap* techs = nullptr;
  ResMap* res = nullptr;
  DevMap* devs = nullptr;
  std::atomic<bool> initDone{false};
  bool initOk = false;
  HANDLE hPerSystem = nullptr;
};

DevMgrData& MgrData();
// Serialises initialisation, Open and DevCloseCallBack.
CStaticCritSec& MgrLock();
// Runs the initialisation once; later calls give its remembered result.
bool DevMgrInit();

TECHSTORE* FindTechStore(TECHTYPE tech);
RESSTORE* FindResStore(RESTYPE res);
// The open device's record; error 44 when there is none.
bool GetDevInfoPtr(RESTYPE res, int resIndex, DEVINFO** info);
// Loads the technologies of the profile and numbers their devices.
bool LoadTechnologies();
bool AssignResIndexes();
// Deletes a device through its technology's store (errors 28, 29).
bool DeleteDevice(CDev* dev);

inline const char* ShortTech(TECHTYPE tech) { return StripPrefix(TechTypeToStr(tech)); }
inline const char* ShortRes(RESTYPE res) { return StripPrefix(ResTypeToStr(res)); }

// Name of the resource's system-wide mutex (at most 59 characters).
constexpr int kDevMutexNameSize = 60;
inline void DevMutexName(RESTYPE res, int index, char (&name)[kDevMutexNameSize]) {
  std::snprintf(name, sizeof name, "Tarnwick.VUXDevMutex.%d.%d", static_cast<int>(res), index);
}
