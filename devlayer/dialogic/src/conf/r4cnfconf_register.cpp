// The CNF conference's class, made by the device manager through its factory.
#include "r4cnfconf.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4CnfConf> r4CnfConfRegistration;
}  // namespace
