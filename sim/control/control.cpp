// The control socket's name.
#include "control/control.h"

namespace simboard {

std::string ControlPipeName(const std::string& name) { return "\\\\.\\pipe\\" + name; }

}  // namespace simboard
