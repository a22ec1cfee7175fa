// Which program the log client starts when the log pipe is not there: the
// machine's registration (HKLM "SOFTWARE\Halvern\Velim\Logging" "Server"),
// else the installation's own logsvc in the bin/ folder beside the module
// that holds the client, so an installed tree logs with no key written.
#pragma once
#include <string>

namespace comobj {

enum class LogServerLookup { Found, NotRegistered, RegistrationCorrupted };

struct LogServerProgram {
  LogServerLookup lookup = LogServerLookup::NotRegistered;
  std::string path;   // set when found
};

LogServerProgram FindLogServer();

// <root>/bin/logsvc for a module at <root>/bin/<program> or at
// <root>/lib/qel/<library>, when that program is there; empty otherwise.
std::string InstalledLogServer(const std::string& modulePath);

}  // namespace comobj
