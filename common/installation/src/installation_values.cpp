#include "installation/installation_values.h"

#include <filesystem>

#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace qelinstall {
namespace {

std::string& Root() {
  static std::string root;
  return root;
}

std::string IfExists(const std::string& path, bool directory) {
  std::error_code ec;
  bool there = directory ? std::filesystem::is_directory(path, ec) : std::filesystem::is_regular_file(path, ec);
  return there ? path : std::string();
}

}  // namespace

void SetInstallationRoot(const std::string& root) { Root() = root; }

const std::string& InstallationRoot() { return Root(); }

std::string RunningProgramRoot() { return plat::DirName(plat::DirName(plat::ExecutablePath())); }

std::string InstalledDefault(const std::string& name) {
  const std::string& root = Root();
  if (root.empty()) return {};
  std::string share = plat::JoinPath(root, "share/qel");
  if (name == "InstallDirectory") return IfExists(plat::JoinPath(share, "Support"), true).empty() ? "" : share;
  // Named as a project lists a plug-in: the installation's compiler and
  // runtime find the module in its lib/qel.
  if (name == "dbplug")
    return IfExists(plat::JoinPath(root, "lib/qel/libdbplug.so"), false).empty() ? "" : "dbplug.dll";
  if (name == "HelpFile") return IfExists(plat::JoinPath(share, "help"), true);
  return {};
}

std::string InstallationValue(const std::string& name) {
  std::string value;
  if (plat::RegGetString(HKEY_LOCAL_MACHINE, kInstallationKey, name, value) && !value.empty()) return value;
  return InstalledDefault(name);
}

std::string HelpPage(int topic) {
  std::string file = plat::NormalizeSeparators(InstallationValue("HelpFile"));
  if (file.empty()) return {};
  std::error_code ec;
  if (!std::filesystem::is_directory(file, ec)) return file;
  std::string page = plat::JoinPath(file, std::to_string(topic) + ".html");
  return std::filesystem::exists(page, ec) ? page : plat::JoinPath(file, "index.html");
}

}  // namespace qelinstall
