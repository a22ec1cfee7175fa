// The debugger's options (dbg::DbgOption), set and read from any thread.
#pragma once
#include <cstdint>

namespace dbgengine {

bool ValidOption(std::int32_t option);
void SetOption(std::int32_t option, std::int32_t value);
std::int32_t Option(std::int32_t option);
bool OptionOn(std::int32_t option);

}  // namespace dbgengine
