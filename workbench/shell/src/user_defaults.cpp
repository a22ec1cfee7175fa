/*
 * Prepares the user's settings before programs run: it fixes the settings directory, copies
 * shipped defaults into the user's INI files, and sets up the simulated phone and line profile.
 * Existing values and an existing profile are left as they are. MissingRunSettings then tells in
 * words what still prevents a start.
 */
#include "wbshell/user_defaults.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "inikeys/profile_folder.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "wbhelpers/archive.h"

namespace wb {
namespace {

constexpr const char* kDefaultFiles[] = {"QEL.INI", "Velim.INI"};
constexpr const char kPhoneSettings[] = "phonesim.ini";
constexpr DWORD kProfileWriterMs = 60000;

// Falls back to a path in the settings directory when no such file is found, so that a first write
// has a target.
std::string UserFile(const char* name) {
  std::string found = plat::WindowsDirFile(name);
  return found.empty() ? plat::JoinPath(plat::WindowsDir(), name) : found;
}

// A key written into the user's file; a refusal is shown.
bool WriteSetting(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
  if (plat::IniSet(file, section, key, value)) return true;
  // errno still holds the reason from IniSet, so no other call may come between the two.
  ReportSettingsWriteError(errno, section, key, file);
  return false;
}

}  // namespace

void PinWindowsDirectory() {
  const char* named = std::getenv("QEL_WINDIR");
  // Unset, empty and absolute values need no change. A relative one is made absolute so that a
  // later change of working directory cannot move the settings.
  if (!named || !*named || named[0] == '/') return;
  const std::string absolute = plat::AbsolutePath(named);
  if (absolute[0] == '/') setenv("QEL_WINDIR", absolute.c_str(), 1);
}

void SeedUserSettings(const std::string& installDir) {
  if (installDir.empty()) return;
  // The directory has to exist before the first key is written into it.
  std::filesystem::create_directories(plat::WindowsDir());
  for (const char* name : kDefaultFiles) {
    std::string defaults = plat::ResolvePath(plat::JoinPath(installDir, std::string("Defaults/") + name));
    if (defaults.empty()) continue;
    std::string user = UserFile(name);
    // One box for a file that refuses: the next key would only say it again.
    bool refused = false;
    // Only keys that read as empty in the user's file are written, so a value the user has set
    // wins over the default. After a refusal the loops run on without writing, and the next file
    // starts afresh.
    for (const std::string& section : plat::IniSectionNames(defaults))
      for (const auto& [key, value] : plat::IniSection(defaults, section))
        if (!refused && plat::IniGet(user, section, key).empty())
          refused = !WriteSetting(user, section, key, value);
  }
}

void EnsureSimulatedPhone(const std::string& program) {
  std::string settings = UserFile(kPhoneSettings);
  if (!plat::IniGet(settings, "Program", "ExePath").empty()) return;
  // A quoted path is quoted once more: a read takes off the outer pair.
  std::string command = plat::JoinCommandLine({program});
  // A command joined as "/a b" with its quotes is stored with two pairs, and a read then returns
  // it with one.
  if (command.front() == '"') command = '"' + command + '"';
  WriteSetting(settings, "Program", "ExePath", command);
}

// Success is judged by the profile being there afterwards, not by how the writer ended.
bool EnsureSimulatedLineProfile(const std::string& program) {
  std::string folder = ini_key::NamedProfileFolder();
  if (folder.empty()) return false;
  if (ini_key::HoldsProfile(folder)) return true;
  HANDLE writer = plat::Spawn({program});
  if (!writer) return false;
  // Waits at most 60000 ms. Closing the handle does not end the process, so a slower writer runs
  // on.
  WaitForSingleObject(writer, kProfileWriterMs);
  CloseHandle(writer);
  return ini_key::HoldsProfile(folder);
}

// An empty result means nothing is missing. The folder name is tested first, since without one
// there is no profile to look for.
std::string MissingRunSettings() {
  std::string velim = UserFile("Velim.INI");
  std::string folder = ini_key::NamedProfileFolder();
  if (folder.empty())
    return plat::Format("The QEL Runtime cannot start: %s names no device profile folder ([Profile] Path).",
                        velim.c_str());
  if (!ini_key::HoldsProfile(folder))
    return plat::Format(
        "The QEL Runtime cannot start: the device profile folder %s named in %s holds no "
        "profile (Profile.bin).",
        folder.c_str(), velim.c_str());
  return {};
}

}  // namespace wb
