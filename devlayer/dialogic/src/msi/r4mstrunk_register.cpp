// The MSI station trunk's class, made by the device manager through its factory.
#include "r4mstrunk.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4MsTrunk> r4MsTrunkRegistration;
}  // namespace
