// The fax channel's class, made by the device manager through its factory.
#include "r4fxfax.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4FxFax> r4FxFaxRegistration;
}  // namespace
