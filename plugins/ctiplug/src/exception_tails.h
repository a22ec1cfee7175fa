// The values an operation's exception line ends with, as its error line
// would show them, the channel handle mostly first.
#pragma once
#include <cstdint>
#include <string>

#include "channels.h"
#include "commands.h"

namespace cti {

// 'mode' is the operation's mode variable as the library left it.
std::string ExceptionTail(CommandCode code, std::int32_t handle, const CommandRecord& r, std::int32_t mode);

}  // namespace cti
