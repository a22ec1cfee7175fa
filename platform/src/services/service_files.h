// What the service programs and the managers share: the status file, the
// start arguments and the control socket under <rundir>/services.
#pragma once
#include "platform/service.h"

#include <string>
#include <vector>

namespace plat {

// <rundir>/services (created 0700).
std::string ServiceDir();
// <rundir>/services/<name><suffix>; empty for a name that cannot be a file.
std::string ServiceFile(const std::string& name, const char* suffix);
bool WriteServiceStatus(const std::string& name, const SERVICE_STATUS& status);
bool ReadServiceStatus(const std::string& name, SERVICE_STATUS* status);
bool WriteServiceArgs(const std::string& name, const std::vector<std::string>& args);
std::vector<std::string> ReadServiceArgs(const std::string& name);
// Sends a control code to the running service; false (last error set) when
// no dispatcher listens.
bool SendServiceControl(const std::string& name, DWORD control);
// One sd_notify message to $NOTIFY_SOCKET; false when there is none.
bool NotifySystemd(const std::string& message);

}  // namespace plat
