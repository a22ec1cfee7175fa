// CWaveMedia's place in the device classes' table.
#include "velim/wavemedia.h"

#include "velim/devfactory.h"

namespace {
DevClassRegistration<CWaveMedia> reg;
}  // namespace
