// The device binding and the board modules take their rows of the engine's
// start and stop steps when the library loads: a name that matches no row
// would leave a module unstarted or unstopped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/start.h"
#include "telephony/rm_engine.h"

namespace {

template <class Row>
const Row* row_named(const Row* rows, std::size_t n, const char* name) {
  for (std::size_t i = 0; i < n; ++i)
    if (std::strcmp(rows[i].name, name) == 0) return &rows[i];
  return nullptr;
}

TEST(DeviceBinding, StartsAndStopsInItsRows) {
  std::size_t n = 0, m = 0;
  const EngineModule* starts = engine_modules(&n);
  const EngineStop* stops = engine_stops(&m);
  const EngineModule* start = row_named(starts, n, "BiOrvelOnPymStart");
  const EngineStop* stop = row_named(stops, m, "BiOrvelOnPymStop");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(start->start, &BiOrvelOnPymStart);
  EXPECT_EQ(stop->stop, &BiOrvelOnPymStop);
  EXPECT_FALSE(bind_engine_start("NoSuchModuleOnPymStart", nullptr));
  EXPECT_FALSE(bind_engine_stop("NoSuchModuleOnPymStop", nullptr));
}

TEST(DeviceBinding, BoardModulesHaveTheirSteps) {
  std::size_t n = 0, m = 0;
  const EngineModule* starts = engine_modules(&n);
  const EngineStop* stops = engine_stops(&m);
  for (const char* name : {"FileIoHackOnPymStart", "R4SrlOnPymStart", "BiScOnPymStart", "PrParOnPymStart",
                           "BiDcbOnPymStart", "BiDtiOnPymStart", "BiGcOnPymStart"}) {
    const EngineModule* row = row_named(starts, n, name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_NE(row->start, nullptr) << name;
  }
  // The board modules stop in this order among the others.
  std::vector<std::string> order;
  for (std::size_t i = 0; i < m; ++i) {
    std::string name = stops[i].name;
    for (const char* board :
         {"BiDcbOnPymStop", "BiGcOnPymStop", "BiFaxOnPymStop", "BiScOnPymStop", "du_free_boards", "PrParOnPymStop"})
      if (name == board) {
        EXPECT_NE(stops[i].stop, nullptr) << name;
        order.push_back(name);
      }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"BiDcbOnPymStop", "BiGcOnPymStop", "BiFaxOnPymStop", "BiScOnPymStop",
                                             "du_free_boards", "PrParOnPymStop"}));
}

}  // namespace
