// The station-interface device's class, made by the device manager through its factory.
#include "r4sitrunk.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4SiTrunk> r4SiTrunkRegistration;
}  // namespace
