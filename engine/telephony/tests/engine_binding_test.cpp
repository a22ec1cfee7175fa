// The device binding takes its row of the engine's modules when the library
// loads: a name that matches no row would leave the devices unstarted.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/start.h"
#include "telephony/rm_engine.h"

namespace {

TEST(DeviceBinding, StartsAndStopsInItsModuleRow) {
  std::size_t n = 0;
  const EngineModule* modules = engine_modules(&n);
  const EngineModule* row = nullptr;
  for (std::size_t i = 0; i < n; ++i)
    if (std::strcmp(modules[i].name, "BiOrvelOnPymStart") == 0) row = &modules[i];
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->start, &BiOrvelOnPymStart);
  EXPECT_EQ(row->stop, &BiOrvelOnPymStop);
  EXPECT_FALSE(bind_engine_module("NoSuchModuleOnPymStart", nullptr, nullptr));
}

}  // namespace
