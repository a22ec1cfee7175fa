// The name the configuration program's message boxes carry.
#pragma once

namespace cfgtool {

inline constexpr char kProgram[] = "cfgtool";

}  // namespace cfgtool
