// The profile store is the last thing the final release tears down.
#include "velim/layer.h"
#include "velim/profile.h"

namespace {
const ShutdownRegistration g_profileShutdown(ShutdownStep::ProfileStore, &DestroyProfileStore);
}
