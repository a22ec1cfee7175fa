/*
 * Answers installation values by name and turns help topics into a page and a section. A value is
 * looked up in the registry first, then in the folders below one process-wide root, which must be
 * set before those folders can answer. HelpTopic feeds the HelpFile value into the table lookup of
 * HelpTopicIn.
 */
#include "installation/installation_values.h"

#include <filesystem>
#include <fstream>
#include <sstream>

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
  // The error_code overloads return false instead of throwing, so a path that cannot be examined
  // counts as absent.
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
  if (name == "dbplug") return IfExists(plat::JoinPath(root, "lib/qel/libdbplug.so"), false);
  if (name == "HelpFile") return IfExists(plat::JoinPath(share, "help"), true);
  return {};
}

std::string InstallationValue(const std::string& name) {
  std::string value;
  // An empty registry value counts as missing and falls through to the folders.
  if (plat::RegGetString(HKEY_LOCAL_MACHINE, kInstallationKey, name, value) && !value.empty()) return value;
  return InstalledDefault(name);
}

HelpTarget HelpTopicIn(const std::string& helpFile, const std::string& topic) {
  const std::string file = plat::NormalizeSeparators(helpFile);
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return {};
  if (!std::filesystem::is_directory(file, ec)) return {file, {}};
  // Lines of "topic page[#section]"; '#' at a line's start comments it.
  std::ifstream table(plat::JoinPath(file, kHelpTopicTable));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name, target;
    // A row "70 phones.html#sim" gives name "70" and target "phones.html#sim"; a row without both
    // fields is skipped.
    if (line.starts_with('#') || !(fields >> name >> target) || name != topic) continue;
    const std::size_t hash = target.find('#');
    // Without '#', hash is npos and substr keeps the whole target. If the page is not on disk, the
    // search goes on with later rows and ends at the contents page.
    const std::string page = IfExists(plat::JoinPath(file, target.substr(0, hash)), false);
    if (!page.empty()) return {page, hash == std::string::npos ? std::string() : target.substr(hash + 1)};
  }
  return {IfExists(plat::JoinPath(file, kHelpContents), false), {}};
}

HelpTarget HelpTopic(const std::string& topic) { return HelpTopicIn(InstallationValue("HelpFile"), topic); }

}  // namespace qelinstall
