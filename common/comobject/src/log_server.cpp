/*
 * Finds the log server program and reports how the search ended. A path in the registry wins;
 * otherwise the location of the module holding this code yields an installation root, whose bin
 * folder is searched. The registry path is returned as it stands, while the derived one has to
 * name an executable regular file.
 */
#include "comobject/log_server.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace comobj {
namespace {

constexpr char kServerKey[] = "SOFTWARE\\Halvern\\Velim\\Logging";
constexpr char kServerValue[] = "Server";
constexpr char kServerProgram[] = "logsvc";

bool IsProgram(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file of the module this code was loaded from: an object library, or
// the program itself when the client is linked into it.
std::string OwnModule() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnModule), &info) == 0 || !info.dli_fname || !info.dli_fname[0])
    return plat::ExecutablePath();
  std::string name = info.dli_fname;
  return name.find('/') == std::string::npos ? plat::ExecutablePath() : name;
}

}  // namespace

std::string InstalledLogServer(const std::string& modulePath) {
  std::string folder = plat::DirName(modulePath);
  std::string root;
  // Both /opt/x/bin/a.so and /opt/x/lib/qel/a.so give the root /opt/x. Another layout leaves root
  // empty and ends the search.
  if (plat::BaseName(folder) == "bin") root = plat::DirName(folder);
  else if (plat::BaseName(folder) == "qel" && plat::BaseName(plat::DirName(folder)) == "lib")
    root = plat::DirName(plat::DirName(folder));
  if (root.empty()) return {};
  std::string server = plat::JoinPath(plat::JoinPath(root, "bin"), kServerProgram);
  return IsProgram(server) ? server : std::string();
}

LogServerProgram FindLogServer() {
  HKEY key = nullptr;
  const bool registered = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kServerKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (registered) RegCloseKey(key);
  std::string path;
  if (registered && plat::RegGetString(HKEY_LOCAL_MACHINE, kServerKey, kServerValue, path) && !path.empty())
    return {LogServerLookup::Found, path};
  std::string installed = InstalledLogServer(OwnModule());
  if (!installed.empty()) return {LogServerLookup::Found, installed};
  // The key alone decides the kind of failure: one that opened but gave no path counts as
  // corrupted, one that did not open as not registered.
  return {registered ? LogServerLookup::RegistrationCorrupted : LogServerLookup::NotRegistered, {}};
}

}  // namespace comobj
