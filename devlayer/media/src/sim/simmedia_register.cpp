// The simulated telephone's media device registers its class with the device
// manager as its trunk does, so that any engine opens the pair by resource.
#include "velim/devfactory.h"
#include "simmedia.h"

namespace {

class CSimMediaDevClass : public CSimMedia {
 public:
  static RESTYPE GetClassResType() { return RESTYPE_Media; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
    return GetSharedRouterInfoFactory(factory);
  }
};

DevClassRegistration<CSimMediaDevClass> simMediaDevClassRegistration;

}  // namespace
