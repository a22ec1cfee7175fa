// The analog trunk's class, made by the device manager through its factory.
#include "r4agtrunk.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4AgTrunk> r4AgTrunkRegistration;
}  // namespace
