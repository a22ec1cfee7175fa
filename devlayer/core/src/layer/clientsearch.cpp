// Finding the client module. Only a module named in [VelimClients] is cached;
// the later stages are searched again on every request.
#include <memory>
#include <string>
#include <vector>

#include "bindingbox.h"
#include "inikeys/ini_keys.h"
#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "velim/client_binding.h"
#include "velim/critsec.h"

namespace {

// Guards g_cachedClient and is held for a whole search, including the time a fatal box is shown.
CStaticCritSec g_searchLock;
HMODULE g_cachedClient = nullptr;

// Tried in this order. The first name already loaded in the process wins; a name that is not
// loaded is passed over.
const char* const kDefaultClients[] = {"engine.dll", "engineD.dll", "engineO.dll", "voiceobj.dll",
                                       "faxobj.dll", "ttsobj.dll",  "asrobj.dll",  "confobj.dll",
                                       "Pym.dll",    "Pymd.dll",    "PymO.dll",    "Pym8.dll",
                                       "Pym8d.dll"};

// Tried only when none of the default DLLs is loaded.
const char* const kClientPrograms[] = {"phrasetest.exe",    "profedit.exe", "profeditD.exe",
                                       "profcli.exe",       "profcliD.exe", "OrvelProfile.exe",
                                       "OrvelProfileD.exe", "VuxSt.exe",    "VuxStD.exe"};

// Speech recognition, conference, fax, text-to-speech, voice.
const char* const kInprocServers[] = {
    "{25BA96D9-7AF0-46E1-B205-215DAC54FF8A}", "{F1B72CF3-489A-11D4-8C3E-00A0C9A868E7}",
    "{FF50D9DD-4171-11D4-8C31-00A0C9A868E7}", "{56D7E4CC-A379-4E30-A2CA-70C8A8A2FDAB}",
    "{FFFD46E3-B6E5-11D2-A3E7-00A0C9A868E7}"};

constexpr unsigned kFatalStyle = MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR;

// Texts shown when pinning a module fails, per search stage.
struct PinTexts {
  const char* cannotLoad;  // %s: module name
  const char* otherHandle;
  const char* cannotLoadTitle;
  const char* otherHandleTitle;
};

const PinTexts kClientsSectionTexts = {
    "Unable to load Velim.dll client.\nLoadLibrary(%s)=NULL",
    "HMODULE for GetModuleHandle() and LoadLibrary() onVelim.dll Client should be the same but "
    "are not.\n",
    "Velim.dll:  GetClientHModule", "Velim.dll:  GetClientHModule()"};

const PinTexts kDefaultListTexts = {
    "Unable to load Velim Resource Manager client.\nPlease report this problem to Technical "
    "Support.\nLoadLibrary(%s)=NULL",
    "HMODULE for GetModuleHandle() and LoadLibrary() onVelim Resource Manager Client should be "
    "the same but are not.\nPlease report this problem to Technical Support.\n",
    "Velim.dll:  TryDefaultClientList()", "Velim.dll:  TryDefaultClientList()"};

const PinTexts kInprocServerTexts = {
    "Unable to load Velim Resource Manager client.\nLoadLibrary(%s)=NULL",
    "HMODULE for GetModuleHandle() and LoadLibrary() onVelim Resource Manager Client should be "
    "the same but are not.\n",
    "Velim.dll:  GethModuleAndLoad()", "Velim.dll:  GethModuleAndLoad()"};

HMODULE LoadedModuleTraced(const std::string& name) {
  OutputDebugString(("GetModuleHandle(" + name + ")\n").c_str());
  return GetModuleHandle(name.c_str());
}

// Loads an already loaded module once more so it stays while the layer lives.
void Pin(const std::string& name, HMODULE loaded, const PinTexts& texts) {
  // Loading again raises the module's reference count, so a FreeLibrary by its first loader does
  // not unload it. A different handle means that the name resolved to another module than the one
  // found, which is fatal.
  HMODULE again = LoadLibrary(name.c_str());
  if (!again)
    BindingFatal(plat::Format(texts.cannotLoad, name.c_str()), texts.cannotLoadTitle, kFatalStyle,
                 kBindingExitCode);
  if (again != loaded)
    BindingFatal(texts.otherHandle, texts.otherHandleTitle, kFatalStyle, kBindingExitCode);
}

std::vector<std::string> ClientsSectionLines() {
  constexpr DWORD kSectionSize = 65536;
  // Not cleared first: the read ends what it writes with a null, and the
  // pages of a 64 KB buffer cleared on every search cost more than the search.
  std::unique_ptr<char[]> buf(new char[kSectionSize]);
  // Makes the buffer read as an empty list if the call below writes nothing.
  buf[0] = '\0';
  DWORD len = ini_read_section(ini_key::VelimClients, buf.get(), kSectionSize);
  std::vector<std::string> lines;
  // The section arrives as null-terminated lines one after another, and an empty line ends the
  // list. For "a.dll" and "b.dll" i goes 0, 6, 12 and stops at the null there.
  for (DWORD i = 0; i < len && buf[i];) {
    std::string line(&buf[i]);
    i += static_cast<DWORD>(line.size()) + 1;
    lines.push_back(line);
  }
  return lines;
}

bool TryClientsSection(HMODULE* module) {
  for (const std::string& name : ClientsSectionLines()) {
    // A leading # turns a line off.
    if (name.empty() || name[0] == '#') continue;
    // Being listed is not enough: the module must already be in the process, otherwise the next
    // line is tried.
    if (HMODULE loaded = LoadedModuleTraced(name)) {
      Pin(name, loaded, kClientsSectionTexts);
      *module = loaded;
      return true;
    }
  }
  return false;
}

bool TryDefaultClientList(HMODULE* module) {
  for (const char* name : kDefaultClients) {
    if (HMODULE loaded = LoadedModuleTraced(name)) {
      Pin(name, loaded, kDefaultListTexts);
      *module = loaded;
      return true;
    }
  }
  for (const char* name : kClientPrograms) {
    // No pin here, since a program's own module stays until the process ends.
    if (HMODULE program = GetModuleHandle(name)) {
      *module = program;
      return true;
    }
  }
  return false;
}

// A module that is not loaded is no error, so the result is true either way and *found carries the
// answer.
bool GethModuleAndLoad(const std::string& name, HMODULE* module, bool* found) {
  *found = false;
  if (HMODULE loaded = GetModuleHandle(name.c_str())) {
    Pin(name, loaded, kInprocServerTexts);
    *module = loaded;
    *found = true;
  }
  return true;
}

// The file-name part of the class's InprocServer32 default value, or empty.
std::string InprocServerFile(HKEY clsidKey, const char* clsid) {
  // Stays empty when a key or the value cannot be read; TryInprocServers then goes on to the next
  // class.
  std::string file;
  HKEY classKey = nullptr;
  if (RegOpenKeyEx(clsidKey, clsid, 0, KEY_READ, &classKey) != ERROR_SUCCESS) return file;
  HKEY serverKey = nullptr;
  if (RegOpenKeyEx(classKey, "InprocServer32", 0, KEY_READ, &serverKey) == ERROR_SUCCESS) {
    char value[MAX_PATH + 1] = {};
    // One less than the zeroed buffer, so the last byte stays null even when the registry value is
    // stored without a terminator.
    DWORD size = MAX_PATH;
    DWORD type = REG_NONE;
    if (RegQueryValueEx(serverKey, "", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
        ERROR_SUCCESS)
      file = plat::BaseName(value);
    RegCloseKey(serverKey);
  }
  RegCloseKey(classKey);
  return file;
}

bool TryInprocServers(HMODULE* module, bool* found) {
  *found = false;
  HKEY clsidKey = nullptr;
  LONG rc = RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsidKey);
  // Without the CLSID key no class can be looked up, so this ends the process, while a single
  // missing class is merely skipped.
  if (rc != ERROR_SUCCESS)
    BindingFatal(plat::Format("Unable to locate CLSID subkey under HKEY_CLASSES_ROOT in Windows "
                              "Registry.\nRegOpenKeyEx(HKEY_CLASSES_ROOT, CLSID, 0, KEY_READ, %ld",
                              static_cast<long>(rc)),
                 "Velim.dll:  TryInprocServers()", kFatalStyle, kBindingExitCode);
  for (const char* clsid : kInprocServers) {
    std::string file = InprocServerFile(clsidKey, clsid);
    // *found decides, not the return value. Leaving by break rather than return lets the key be
    // closed below.
    if (!file.empty() && GethModuleAndLoad(file, module, found) && *found) break;
  }
  RegCloseKey(clsidKey);
  return true;
}

}  // namespace

// Runs the stages in order: cached module, [VelimClients], default DLLs and programs, then
// registered servers. It returns only with a module in *module, because a search that finds none
// ends the process; callers therefore need no path for failure.
bool GetClientHModule(HMODULE* module) {
  CCritSecLock lock(g_searchLock);
  if (g_cachedClient) {
    *module = g_cachedClient;
    return true;
  }
  if (TryClientsSection(module)) {
    g_cachedClient = *module;
    return true;
  }
  // Left uncached, so a module listed in [VelimClients] that is loaded later takes over on the
  // next request.
  if (TryDefaultClientList(module)) return true;
  bool found = false;
  if (TryInprocServers(module, &found) && found) return true;
  BindingFatal(
      "Unable to locate Velim.dll client module.\nVelim.dll cannot locate the "
      "application that started it, \n",
      "Velim.dll:  TryDefaultClientList()", kFatalStyle, kBindingExitCode);
}
