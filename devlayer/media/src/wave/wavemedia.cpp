// CWaveMedia's place in the device classes' table.
#include "wavemedia.h"

#include "velim/devfactory.h"

namespace {
DevClassRegistration<CWaveMedia> waveMediaRegistration;
}  // namespace
