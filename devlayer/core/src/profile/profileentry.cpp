// The order of profile entries.
#include "velim/profileentry.h"
#include <algorithm>

// Once the parents agree, the shallower entry comes first: {5, 9} before {5, 7, 1}. Type and value
// do not count, so entries with one path are equivalent.
bool ProfileEntryLess(const PROFILEENTRY& a, const PROFILEENTRY& b) {
  const int parents = std::min(a.depth, b.depth) - 1;
  for (int i = 0; i < parents; ++i) {
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(a.ids[i]) & ~PROFILE_NUMBER_BIT);
    const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(b.ids[i]) & ~PROFILE_NUMBER_BIT);
    if (x != y) return x < y;
  }
  if (a.depth != b.depth) return a.depth < b.depth;
  return a.ids[a.depth - 1] < b.ids[b.depth - 1];
}
