// Task memory: what one task makes lies side by side on whole cache lines,
// an area given back serves the next of its size, and the blocks go back to
// the system once nothing is held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/task_memory.h"

namespace {

constexpr std::size_t kLine = 64;

std::uintptr_t at(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

struct Area {
  void* p;
  std::size_t bytes;
};

}  // namespace

TEST(TaskMemory, AreasOfOneTaskLieTogetherOnWholeLines) {
  const std::size_t heldBefore = task_memory::blocks_held();
  // A record, a short variable block, a value stack, an empty table.
  const std::size_t sizes[] = {384, 22, 320, 0};
  std::vector<Area> areas;
  for (std::size_t n : sizes) areas.push_back({task_memory::take(n), n});
  for (const Area& a : areas) {
    EXPECT_EQ(at(a.p) % kLine, 0u) << a.bytes << " bytes";
    std::memset(a.p, 0xA5, a.bytes);
  }
  for (std::size_t i = 0; i + 1 < areas.size(); ++i)
    EXPECT_EQ(at(areas[i + 1].p), at(areas[i].p) + task_memory::room(areas[i].bytes)) << "area " << i;
  EXPECT_EQ(task_memory::room(22) % kLine, 0u);
  EXPECT_LE(task_memory::room(384), 384 + kLine);
  for (const Area& a : areas) task_memory::give_back(a.p, a.bytes);
  // Nothing else in this process holds task memory when none was held before.
  if (heldBefore == 0) {
    EXPECT_EQ(task_memory::blocks_held(), 0u);
  }
}

TEST(TaskMemory, AnAreaGivenBackServesTheNextOfItsSizeOnly) {
  void* keep = task_memory::take(8);  // holds the blocks through the test
  void* a = task_memory::take(100);
  task_memory::give_back(a, 100);
  void* other = task_memory::take(200);
  EXPECT_NE(other, a);
  ASSERT_EQ(task_memory::room(128), task_memory::room(100));
  void* same = task_memory::take(128);
  EXPECT_EQ(same, a);
  task_memory::give_back(same, 128);
  task_memory::give_back(other, 200);
  task_memory::give_back(keep, 8);
}

TEST(TaskMemory, ManyTasksFillBlocksWithoutOverlapAndLargeAreasStillAlign) {
  const std::size_t heldBefore = task_memory::blocks_held();
  std::vector<Area> areas;
  for (int i = 0; i < 6000; ++i) areas.push_back({task_memory::take(1000 + i % 7), 1000u + i % 7});
  areas.push_back({task_memory::take(200000), 200000});
  EXPECT_GE(task_memory::blocks_held(), heldBefore + 2);
  std::vector<Area> sorted = areas;
  std::sort(sorted.begin(), sorted.end(), [](const Area& x, const Area& y) { return at(x.p) < at(y.p); });
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
    EXPECT_LE(at(sorted[i].p) + sorted[i].bytes, at(sorted[i + 1].p)) << "areas overlap";
  for (const Area& a : areas) {
    EXPECT_EQ(at(a.p) % kLine, 0u) << a.bytes << " bytes";
    std::memset(a.p, 0x5A, a.bytes);
  }
  for (const Area& a : areas) task_memory::give_back(a.p, a.bytes);
  if (heldBefore == 0) {
    EXPECT_EQ(task_memory::blocks_held(), 0u);
  }
}
