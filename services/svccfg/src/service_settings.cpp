/*
 * Reads the [Service] section of QEL.INI through two helpers, one for text cut to a limit and one
 * for numbers. No value is kept here, so each call asks the ini layer again.
 */
#include "service_settings.h"

#include "platform/ini.h"

namespace svc {
namespace {

constexpr char kIni[] = "QEL.INI";
constexpr char kSection[] = "Service";
constexpr std::size_t kPathChars = 259, kGroupChars = 63, kDependencyChars = 1023;

// A longer value is cut without notice: a path of 300 characters comes back as its first 259.
std::string Text(const char* key, const char* def, std::size_t limit) {
  std::string v = plat::IniGet(kIni, kSection, key, def);
  return v.substr(0, limit);
}

int Int(const char* key, int def) { return plat::IniGetInt(kIni, kSection, key, def); }

}  // namespace

std::string SettingsFile() { return Text("SettingsFile", "", kPathChars); }
bool DebugEngine() { return Int("Debug", 1) != 0; }
std::string StartDir() { return Text("StartDir", ".", kPathChars); }
const char* EngineLibraryKey(bool debug) { return debug ? "DebugDLL" : "NonDebugDLL"; }
std::string EngineLibrary(bool debug) { return Text(EngineLibraryKey(debug), "", kPathChars); }
std::string GroupName() { return Text("GroupName", "", kGroupChars); }
std::string Dependencies() { return Text("Dependencies", "", kDependencyChars); }
// The default is -1 too, so a missing key asks for no tag, while 0 does ask for one.
bool WantsGroupTag() { return Int("GroupOrderTag", -1) != -1; }
bool DialogsEnabled() { return Int("DialogsEnabled", 1) != 0; }
std::string TraceFile() { return Text("LogFile", "", kPathChars); }

}  // namespace svc
