// Device factories: the device manager never names a device class; it makes
// devices through one factory object per technology. Each device class
// installs itself in the registration table with DevClassRegistration (a
// static object in the class's source); the manager's initialisation then
// registers the table's technologies in their fixed order. A technology of
// the table whose class is not installed still gets its technology store,
// without a factory, so opening one of its devices reports "No device
// factory".
#pragma once
#include <new>

#include "velim/enums.h"

class CDev;
class CRouterInfoFactory;

class CDevFactory {
 public:
  virtual bool Create(CDev** dev) = 0;
  virtual TECHTYPE GetTechType() = 0;
  virtual RESTYPE GetResType() = 0;

 protected:
  // Factories are static objects, never deleted through this interface.
  ~CDevFactory() = default;
};

// Reports error 241 "'Factory new Dev failed' <TECHTYPE name>"; false.
bool DevFactoryNewFailed(TECHTYPE tech);

// T supplies a default constructor and the class-level functions
// GetClassTechType, GetClassResType and GetClassRouterInfoFactory.
template <class T>
class TDevFactory final : public CDevFactory {
 public:
  static TDevFactory& Instance() {
    static TDevFactory factory;
    return factory;
  }
  bool Create(CDev** dev) override {
    *dev = new (std::nothrow) T();
    return *dev ? true : DevFactoryNewFailed(T::GetClassTechType());
  }
  TECHTYPE GetTechType() override { return T::GetClassTechType(); }
  RESTYPE GetResType() override { return T::GetClassResType(); }
};

// A device class as the registration sees it.
struct DEVCLASS {
  CDevFactory* (*pfnFactory)();
  bool (*pfnRouterInfoFactory)(CRouterInfoFactory** factory);
};

template <class T>
DEVCLASS DevClassOf() {
  return {[]() -> CDevFactory* { return &TDevFactory<T>::Instance(); },
          &T::GetClassRouterInfoFactory};
}

// Installs the class of one of the table's technologies (replacing an earlier
// one); false for a technology outside the table.
bool SetDevClass(TECHTYPE tech, const DEVCLASS& cls);
// Removes it again (tests).
void ClearDevClass(TECHTYPE tech);

template <class T>
struct DevClassRegistration {
  DevClassRegistration() { SetDevClass(T::GetClassTechType(), DevClassOf<T>()); }
};

// Number of technologies in the registration table and row n of it.
constexpr int kRegisteredTechCount = 26;
TECHTYPE RegisteredTech(int n);

// Registers every technology of the table with the device manager, in order;
// the first failure stops it with false. Called by CDevMgr's initialisation.
bool RegisterAll();
