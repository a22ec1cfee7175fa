// The plug-in entries of the project mirrored as RLL1..RLLn in the [RLLs]
// section of the project's settings file.
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/ini.h"
#include "platform/path.h"
#include "platform/text.h"
#include "installation/installation_values.h"
#include "wbhelpers/archive.h"
#include "wbproject/project_doc.h"

namespace wb {
namespace {

constexpr const char kSection[] = "RLLs";

std::string RllKey(int n) { return "RLL" + std::to_string(n); }

bool IsMirrorKey(const std::string& key) {
  for (int i = 1; i <= CProjectDoc::kMaxPlugins; ++i)
    if (plat::IEquals(key, RllKey(i))) return true;
  return false;
}

}  // namespace

std::string CProjectDoc::GetDatabasePluginPath() {
  std::string path = qelinstall::InstallationValue("dbplug");
  return path.empty() ? kInvalidPlugin : path;
}

bool CProjectDoc::WritePluginSettings() {
  if (file_.szSettingsFilename.empty()) return true;
  std::string file = plat::ResolveForCreate(settingsPath_);
  // One rewrite of the section: other keys (RLL41 and up among them) stay.
  const std::vector<std::pair<std::string, std::string>> now = plat::IniSection(file, kSection);
  std::vector<std::pair<std::string, std::string>> next;
  for (const auto& entry : now)
    if (!IsMirrorKey(entry.first)) next.push_back(entry);
  std::string plugin;
  for (int i = 0; GetPlugin(i, plugin); ++i) next.emplace_back(RllKey(i + 1), plugin);
  // A file that already says so is left alone, read-only or not.
  std::error_code ec;
  if (next == now && std::filesystem::exists(file, ec)) return true;
  std::string section;
  for (const auto& [key, value] : next) section.append(key).append("=").append(value).append(1, '\0');
  section.append(1, '\0');
  if (WritePrivateProfileSection(kSection, section.c_str(), file.c_str())) return true;
  ReportSettingsWriteError(errno, kSection, "", file);
  return false;
}

void CProjectDoc::ReadPluginSettings() {
  if (file_.szSettingsFilename.empty()) return;
  std::string file = plat::ResolveForCreate(settingsPath_);
  for (int i = 1; i <= kMaxPlugins; ++i) {
    std::string value = plat::IniGet(file, kSection, RllKey(i));
    if (!value.empty()) AddFile(value, "", false);
  }
}

}  // namespace wb
