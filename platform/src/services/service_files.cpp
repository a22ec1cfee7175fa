// Status and argument files, control datagrams and sd_notify.
#include "service_files.h"

#include "ipc_socket.h"
#include "platform/error.h"
#include "platform/path.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace plat {

// Holds what a service process and its manager exchange, as files in one directory named after the
// service. ServiceFile builds each path and turns away unusable names, so the functions here treat
// an empty path as failure. Status and arguments pass through files that each have a matching
// writer and reader, while control codes go as datagrams to the socket the dispatcher binds.
// Messages for systemd go to the socket it names in the environment.
std::string ServiceDir() {
  std::string dir = JoinPath(RuntimeDir(), "services");
  // Fails harmlessly when the directory exists; any other failure shows when a file in it is used.
  mkdir(dir.c_str(), 0700);
  return dir;
}

std::string ServiceFile(const std::string& name, const char* suffix) {
  // Separators and the two dot names would lead to another directory. Dots elsewhere are fine, as
  // in "my.service1".
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
    return {};
  return JoinPath(ServiceDir(), name + suffix);
}

bool WriteServiceStatus(const std::string& name, const SERVICE_STATUS& s) {
  std::ostringstream out;
  // Seven numbers whose order must match ReadServiceStatus.
  out << s.dwServiceType << ' ' << s.dwCurrentState << ' ' << s.dwControlsAccepted << ' '
      << s.dwWin32ExitCode << ' ' << s.dwServiceSpecificExitCode << ' ' << s.dwCheckPoint << ' '
      << s.dwWaitHint << '\n';
  std::string path = ServiceFile(name, ".status");
  return !path.empty() && WriteFileAtomic(path, out.str());
}

bool ReadServiceStatus(const std::string& name, SERVICE_STATUS* s) {
  std::string text;
  std::string path = ServiceFile(name, ".status");
  if (path.empty() || !ReadWholeFile(path, text)) return false;
  std::istringstream in(text);
  SERVICE_STATUS r{};
  in >> r.dwServiceType >> r.dwCurrentState >> r.dwControlsAccepted >> r.dwWin32ExitCode >>
      r.dwServiceSpecificExitCode >> r.dwCheckPoint >> r.dwWaitHint;
  // The caller's status is untouched unless all seven numbers were read, so the defaults that
  // Query fills in beforehand survive a missing or short file.
  if (!in) return false;
  *s = r;
  return true;
}

bool WriteServiceArgs(const std::string& name, const std::vector<std::string>& args) {
  std::string text;
  // Each argument ends with a null byte, so empty ones and line breaks survive: {"a", ""} becomes
  // three bytes, 'a' and two nulls.
  for (const auto& a : args) text += a + '\0';
  std::string path = ServiceFile(name, ".args");
  return !path.empty() && WriteFileAtomic(path, text);
}

std::vector<std::string> ReadServiceArgs(const std::string& name) {
  std::string text;
  std::vector<std::string> args;
  std::string path = ServiceFile(name, ".args");
  if (path.empty() || !ReadWholeFile(path, text)) return args;
  // Each null byte closes one argument, so text after the last one is ignored.
  for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
    args.push_back(text.substr(at, end - at));
  return args;
}

bool SendServiceControl(const std::string& name, DWORD control) {
  std::string path = ServiceFile(name, ".ctl");
  int fd = path.empty() ? -1 : ConnectUnix(SOCK_DGRAM, path);
  if (fd < 0) return SetLastError(ERROR_SERVICE_NOT_ACTIVE), false;
  // Success means the datagram was handed over, not that the handler has run. The code travels as
  // a raw DWORD, which is the size the dispatcher checks for.
  bool ok = send(fd, &control, sizeof control, MSG_NOSIGNAL) == sizeof control;
  close(fd);
  if (!ok) SetLastError(ERROR_SERVICE_NOT_ACTIVE);
  return ok;
}

bool NotifySystemd(const std::string& message) {
  const char* where = std::getenv("NOTIFY_SOCKET");
  // The two forms of address are a file path and an abstract name written with a leading '@'.
  if (!where || (where[0] != '/' && where[0] != '@')) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::size_t len = std::strlen(where);
  if (len >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, where, len);
  if (where[0] == '@') addr.sun_path[0] = '\0';   // abstract namespace
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The length covers only the bytes in use. In an abstract name every counted byte is
  // significant, so trailing zeros would name a different socket.
  ssize_t n = sendto(fd, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                     socklen_t(offsetof(sockaddr_un, sun_path) + len));
  close(fd);
  return n == ssize_t(message.size());
}

}  // namespace plat
