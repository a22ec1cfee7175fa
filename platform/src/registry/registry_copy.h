// What the 8-bit and the UTF-16 registry functions share when they hand data
// back to a caller's buffer.
#pragma once
#include "platform/error.h"
#include "platform/registry.h"

#include <string>

namespace plat::reg {

inline constexpr LONG kSuccess = LONG(ERROR_SUCCESS);

// Copies 'data' to 'buf' when it fits in '*size'; '*size' gets the length
// either way (ERROR_MORE_DATA when it did not fit).
LONG CopyOut(const std::string& data, BYTE* buf, DWORD* size);

}  // namespace plat::reg
