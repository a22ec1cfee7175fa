// The voice channel's class, made by the device manager through its factory.
#include "r4dxmedia.h"
#include "velim/devfactory.h"

namespace {
DevClassRegistration<CR4DxMedia> r4DxMediaRegistration;
}  // namespace
