// The high-impedance trunk's class, made by the device manager through its factory.
#include "r4hiztrunk.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4HizTrunk> r4HizTrunkRegistration;
}  // namespace
