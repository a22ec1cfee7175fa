// The library search beyond plat::FindModule, for LoadLibrary.
#pragma once
#include <string>
#include <string_view>

namespace plat {
// The installation's simulated vendor libraries (<prefix>/lib/qel/sim): the
// last place a module is looked for, after the system loader's path, so a
// vendor's real library installed on the machine is always taken first.
// Empty when the simulated folder has no such file.
std::string FindSimulatedModule(std::string_view windowsName);
}  // namespace plat
