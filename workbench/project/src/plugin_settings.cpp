// The plug-in entries of the project mirrored as RLL1..RLLn in the [RLLs]
// section of the project's settings file.
#include <string>
#include <utility>
#include <vector>

#include "platform/ini.h"
#include "platform/path.h"
#include "platform/text.h"
#include "installation/installation_values.h"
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

void CProjectDoc::WritePluginSettings() {
  if (file_.szSettingsFilename.empty()) return;
  std::string file = plat::ResolveForCreate(settingsPath_);
  // One rewrite of the section: other keys (RLL41 and up among them) stay.
  std::string section;
  for (const auto& [key, value] : plat::IniSection(file, kSection))
    if (!IsMirrorKey(key)) section.append(key).append("=").append(value).append(1, '\0');
  std::string plugin;
  for (int i = 0; GetPlugin(i, plugin); ++i) section.append(RllKey(i + 1)).append("=").append(plugin).append(1, '\0');
  section.append(1, '\0');
  WritePrivateProfileSection(kSection, section.c_str(), file.c_str());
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
