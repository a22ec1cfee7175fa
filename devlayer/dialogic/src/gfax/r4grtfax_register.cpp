// The GammaLink fax channel's class, made by the device manager through its factory.
#include "r4grtfax.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4GrtFax> r4GrtFaxRegistration;
}  // namespace
