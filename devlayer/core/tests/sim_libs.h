// The simulated vendor libraries (build/lib/qel) come first on the library
// path: test libraries elsewhere may carry the same file names.
#pragma once
#include <cstdlib>
#include <string>

#include "test_support.h"

namespace velimtest {
inline void UseSimLibsFirst() {
  std::string path = EnvOr("QEL_BUILD_DIR", "") + "/lib/qel:" + EnvOr("QEL_LIBPATH", "");
  setenv("QEL_LIBPATH", path.c_str(), 1);
}
}  // namespace velimtest
