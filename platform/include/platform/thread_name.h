// Thread names, as ps, top and profilers show them.
#pragma once
#include <string>

namespace plat {

// Names the calling thread; the first 15 characters are kept.
void NameThisThread(const std::string& name);

}  // namespace plat
