// The call-control trunk's class, made by the device manager through its factory.
#include "r4gctrunk.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4GcTrunk> r4GcTrunkRegistration;
}  // namespace
