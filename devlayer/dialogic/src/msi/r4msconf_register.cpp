// The MSI conference's class, made by the device manager through its factory.
#include "r4msconf.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4MsConf> r4MsConfRegistration;
}  // namespace
