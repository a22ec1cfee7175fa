// The DCB conference's class, made by the device manager through its factory.
#include "r4dcbconf.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4DcbConf> r4DcbConfRegistration;
}  // namespace
