// logsvc: the log server of the objects' log clients.
//   logsvc            serve the log pipe until the last client leaves
//   logsvc /r | -r    register this program as the server to start (1 when
//                     the registry cannot take it)
//   logsvc /u | -u    remove that registration
// Any other switch does nothing.
#include "log_pipe_server.h"
#include "log_settings.h"
#include "logsvc/log_protocol.h"
#include "platform/process.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "server_lock.h"
#include "server_log_file.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// False, with the reason on standard error, when the registry cannot take it.
bool Register() {
  if (plat::RegSetString(HKEY_LOCAL_MACHINE, logpipe::kServerKey, logpipe::kServerValue, plat::ExecutablePath()))
    return true;
  std::fprintf(stderr, "logsvc: the server could not be registered: %s\n", std::strerror(errno));
  return false;
}

void Unregister() { RegDeleteKey(HKEY_LOCAL_MACHINE, logpipe::kServerKey); }

int Serve() {
  // The server of every client, not of the process that started it: a
  // signal to that one's process group does not end it under the others.
  ::setsid();
  if (plat::RuntimeDir().empty()) {
    std::fprintf(stderr, "logsvc: %s\n", plat::RuntimeDirProblem().c_str());
    return 1;
  }
  ServerLock lock;
  if (!lock.Acquire()) return 0;
  CServerLogFile log(LogSettings::Read());
  log.Open();
  CLogPipeServer server(log);
  if (server.Start()) server.Run();
  log.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  if (argc > 1 && (argv[1][0] == '/' || argv[1][0] == '-')) {
    char which = static_cast<char>(std::tolower(static_cast<unsigned char>(argv[1][1])));
    if (which == 'r') return Register() ? 0 : 1;
    if (which == 'u') Unregister();
    return 0;
  }
  return Serve();
}
