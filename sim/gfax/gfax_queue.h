// The fax queue side of the simulated GammaFax library.
#pragma once

namespace simgfax {
// Forgets channels, submitted records, events and statuses.
void ResetQueue();
}  // namespace simgfax
