/*
 * Reads the system clock as 100-nanosecond units counted from 1601 and measures the time since
 * such a stamp.
 */
#include <chrono>

#include "velim/ovglobal.h"

namespace {
// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochOffset = 116444736000000000LL;
constexpr int64_t kUnitsPerTenth = 1000000;
}  // namespace

int64_t GetTimeStamp() {
  using Units = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  auto since1970 =
      std::chrono::duration_cast<Units>(std::chrono::system_clock::now().time_since_epoch());
  return since1970.count() + kEpochOffset;
}

// Whole tenths only: 2500000 units give 2. The system clock can be set back, so the result may be
// negative.
int64_t ElapsedTenths(int64_t stamp) { return (GetTimeStamp() - stamp) / kUnitsPerTenth; }
