// How long the audio provider holds its process lock: the program defines the
// scoped lock the provider library calls, times each hold and passes the lock
// itself on to the device layer's own.
#pragma once
#include <cstdint>

namespace locktiming {

// The longest hold so far, in nanoseconds, and the holds counted.
int64_t LongestHoldNs();
int64_t Holds();
// The hold that 'share' (0 to 1) of the holds did not exceed, in nanoseconds,
// to within a factor of two (the holds are counted by powers of two).
int64_t HoldAtMostNs(double share);
void Clear();

}  // namespace locktiming
