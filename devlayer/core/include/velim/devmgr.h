// CDevMgr: the static manager through which every device is opened and
// closed. On first use it reads the technologies and their device counts
// from the profile, numbers the devices of each resource type and registers
// the device factories. A resource (resource type, resource index) is held by
// the system-wide mutex "Tarnwick.VUXDevMutex.<type>.<index>", owned by the
// thread that opened the device: its existence anywhere on the machine means
// the resource is in use; a process that dies gives its resources back.
// Every operation returns false after reporting an error (source "devmgr").
#pragma once
#include <cstdint>

#include "platform/wintypes.h"
#include "velim/enums.h"
#include "velim/regid.h"

class CDev;
class CDevFactory;
class CDevMonitor;
class CRouterInfoFactory;

struct DEVOPENPARAMS {
  int iSize;  // 20 on the original layout; not read
  RESTYPE eResType;
  int iFirstResIndex;
  int iLastResIndex;  // inclusive
  CDevMonitor* pMonitor;
};

class CDevMgr {
 public:
  // Opens the first free resource of the range on the calling thread. All
  // held (or an empty range): true, *noneFree true, *dev null.
  static bool Open(const DEVOPENPARAMS& params, CDev** dev, bool* noneFree);
  // Runs the device's close command; the device is deleted when it reaches
  // DEVSTATE_Closed.
  static bool Close(CDev& dev);
  static bool GetDevPtr(RESTYPE res, int resIndex, CDev** dev);

  static bool GetResTypeCount(int* count);
  static bool GetResTypes(RESTYPE* types);  // ascending; GetResTypeCount entries
  static bool GetResDevCount(RESTYPE res, int* count);
  static bool GetTechTypeCount(int* count);
  static bool GetTechTypes(TECHTYPE* types);  // ascending; GetTechTypeCount entries
  static bool GetTechDevCount(TECHTYPE tech, int* count);
  static bool ResToTech(RESTYPE res, int resIndex, TECHTYPE* tech, int* techIndex);
  static bool TechToRes(TECHTYPE tech, int techIndex, RESTYPE* res, int* resIndex);

  // The device entry Techs[tech] \ Devs[index] \ id of the profile.
  static bool GetDevIntTech(TECHTYPE tech, int index, REGID id, int* value);
  static bool GetDevBoolTech(TECHTYPE tech, int index, REGID id, bool* value);
  static bool GetDevStrTech(TECHTYPE tech, int index, REGID id, char* buffer, int size,
                            int* needed);
  static bool IdExistsTech(TECHTYPE tech, int index, REGID id, bool* exists);
  static bool SetDevIntTech(TECHTYPE tech, int index, REGID id, int value);
  static bool GetDevIntRes(RESTYPE res, int resIndex, REGID id, int* value);
  static bool GetDevBoolRes(RESTYPE res, int resIndex, REGID id, bool* value);
  static bool GetDevStrRes(RESTYPE res, int resIndex, REGID id, char* buffer, int size,
                           int* needed);
  static bool DevResIdExists(RESTYPE res, int resIndex, REGID id, bool* exists);

  // WM_USER+100+n / WM_USER+356+n to the open device's hidden window.
  static bool PostResMsg(RESTYPE res, int resIndex, unsigned char n, WPARAM wParam,
                         LPARAM lParam);
  static bool PostTechMsg(TECHTYPE tech, int techIndex, unsigned char n, WPARAM wParam,
                          LPARAM lParam);
  // Whether the resource's mutex exists anywhere on the machine.
  static bool IsDeviceInUse(RESTYPE res, int resIndex, bool* inUse);

  // The device reached DEVSTATE_Closed (its owner thread): gives its
  // resource back and deletes it.
  static bool DevCloseCallBack(CDev* dev);
  // Last release of the layer: deletes every store and every device (no
  // close command, no monitor call); the next use loads the profile afresh.
  static bool ShutdownHACK();

  // A system-wide section ("Tarnwick.OrvelDevMgr.PerSystem", 2,000 ms).
  static bool EnterPerSystem();
  static bool LeaverPerSystem();

  // Registration (RegisterAll): the factory into its technology's store
  // (made with 0 devices when the profile does not list the technology).
  static bool RegisterTech(CDevFactory& factory);
  // A technology of the registration table without an installed class.
  static bool RegisterTechWithoutClass(TECHTYPE tech, RESTYPE res);
  static bool SetRouterInfoFactory(TECHTYPE tech, CRouterInfoFactory* factory);
  static bool GetRouterInfoFactory(TECHTYPE tech, CRouterInfoFactory** factory);
};

// Opens a device of params.eResType that 'dev' can listen to and that can
// listen back to it.
bool OvOpenCompatible(const DEVOPENPARAMS& params, CDev** opened, bool* noneFree, CDev& dev);
// Whether 'listener' can listen to 'source' (one direction only).
bool OvIsCompatible(CDev& listener, const CDev& source, bool* compatible);

// Speech engines' channel ids to devices (source "DevIdToDev").
class CDevIdToDev {
 public:
  // An id already present keeps its device.
  static bool RegisterDev(uint32_t id, CDev* dev);
  static bool UnregisterDev(uint32_t id);
  // The device of an id, null when none.
  static CDev* Find(uint32_t id);
};
