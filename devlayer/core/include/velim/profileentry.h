// PROFILEENTRY: one entry of the profile, 72 bytes in memory and in
// Profile.bin (little-endian int32 fields). Path elements are REGIDs, or
// numbers (technology, tech index, list position) with bit 31 set.
#pragma once
#include <cstdint>

constexpr int PROFILE_MAX_DEPTH = 15;   // elements of an entry's path
constexpr int PROFILE_MAX_CD = 14;      // elements of a current directory
constexpr uint32_t PROFILE_NUMBER_BIT = 0x80000000u;

// A number as a path element (TECHTYPE, tech index, list position).
inline int32_t ProfileNumber(int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(n) | PROFILE_NUMBER_BIT);
}

struct PROFILEENTRY {
  int32_t depth;                    // 1 to 15
  int32_t ids[PROFILE_MAX_DEPTH];   // ids[depth-1] is the entry's REGID; rest zero
  int32_t type;                     // REGTYPE
  int32_t value;                    // Int value, Bool in the first byte, Str index
};
static_assert(sizeof(PROFILEENTRY) == 72);

// Entry order (also the order in Profile.bin): parents lexicographically
// with bit 31 ignored, a directory's own entries before its subdirectories',
// then the last element as a raw signed int.
bool ProfileEntryLess(const PROFILEENTRY& a, const PROFILEENTRY& b);

struct ProfileEntryOrder {
  bool operator()(const PROFILEENTRY& a, const PROFILEENTRY& b) const {
    return ProfileEntryLess(a, b);
  }
};
