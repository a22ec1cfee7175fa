// The plug-ins' part of the builtin reference: each plug-in's functions and
// argument counts, read from the function table the plug-in itself gives
// the compiler and the engine (its RLLInfo export).
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace docgen {

// False, with the reason, when a plug-in cannot be loaded or gives no table.
bool WritePluginSection(std::ostream& out, const std::vector<std::string>& libraries, std::string* problem);

}  // namespace docgen
