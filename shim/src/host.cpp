// Host discovery: the first module of [VelimClients] in Velim.INI that is
// loaded in the process, else the first loaded module of the default list,
// else a known client program. Unlike the device layer's own search, finding
// nothing is no error: the provider then reports on standard output.
#include "host.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "inikeys/ini_keys.h"
#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "vendorapi/trace.h"
#include "vendorapi/wrappers.h"

namespace {

// The device layer's default clients come first: the engine is the host
// that loads the recognition client in practice.
const char* const kDefaultHosts[] = {"engine.dll", "engineD.dll", "engineO.dll", "Pym.dll",    "Pymd.dll",
                                     "Pym8.dll",   "Pym8d.dll",   "voiceobj.dll", "faxobj.dll", "ttsobj.dll",
                                     "asrobj.dll", "confobj.dll"};
const char* const kHostPrograms[] = {"phrasetest.exe", "OrvelProfile.exe", "OrvelProfileD.exe", "VuxSt.exe",
                                     "VuxStD.exe"};

// A module found but not loadable under its own handle ends the process.
struct PinTexts {
  const char* cannotLoad;  // %s: module name
  const char* otherHandle;
  const char* title;
  const char* otherHandleTitle;
};

const PinTexts kSectionTexts = {
    "Unable to load QEL client.\nLoadLibrary(%s)=NULL",
    "HMODULE for GetModuleHandle() and LoadLibrary() onOrvel Client should be the same but are not.\n",
    "Velim.dll:  GetClientHModule", "Velim.dll:  GetClientHModule()"};
const PinTexts kDefaultListTexts = {
    "Unable to load QEL client.\nPlease report this problem to Technical Support.\nLoadLibrary(%s)=NULL",
    "HMODULE for GetModuleHandle() and LoadLibrary() onQEL Client should be the same but are not.\nPlease "
    "report this problem to Technical Support.\n",
    "Velim.dll:  TryDefaultClientList()", "Velim.dll:  TryDefaultClientList()"};

constexpr UINT kBoxStyle = MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR;
constexpr int kFatalExitCode = 1;
constexpr int kMinLevel = 0;
constexpr int kMaxLevel = 2;

std::once_flag g_bindOnce;
// Set as the last step of the binding; RequestDebugLevel uses it to choose between applying a
// level and only storing it.
std::atomic<bool> g_bound{false};
std::atomic<HMODULE> g_host{nullptr};
std::atomic<LOGWRITEF> g_writer{nullptr};
std::atomic<ORVELERR_FN> g_errFn{nullptr};
std::atomic<ORVELWARNING_FN> g_warnFn{nullptr};
std::atomic<int> g_level{1};

// Gives the handle in the form the %ld in the message texts expects; the number is for display
// only.
long HandleNumber(HMODULE module) { return static_cast<long>(reinterpret_cast<intptr_t>(module)); }

[[noreturn]] void Fatal(const std::string& text, const char* title) {
  MessageBox(0, text.c_str(), title, kBoxStyle);
  std::fprintf(stderr, "%s: %s\n", title, text.c_str());
  std::exit(kFatalExitCode);
}

// LoadLibrary adds a reference that is not given back here, so the host stays loaded while this
// library keeps pointers to its functions. A different handle would mean that the name leads to
// another module than the one already found, and the process ends.
void Pin(const std::string& name, HMODULE loaded, const PinTexts& texts) {
  HMODULE again = LoadLibrary(name.c_str());
  if (!again) Fatal(plat::Format(texts.cannotLoad, name.c_str()), texts.title);
  if (again != loaded) Fatal(texts.otherHandle, texts.otherHandleTitle);
}

// Walks the section as zero-terminated entries laid end to end, stopping at the returned length or
// at an empty entry. For "engine.dll" followed by "#old.dll", the index goes from 0 to 11 to 20,
// and the second entry is skipped for its leading '#'.
HMODULE FromSection() {
  constexpr DWORD kSectionSize = 65536;
  std::unique_ptr<char[]> buf(new char[kSectionSize]);
  buf[0] = '\0';
  const DWORD len = ini_read_section(ini_key::VelimClients, buf.get(), kSectionSize);
  for (DWORD i = 0; i < len && buf[i];) {
    const std::string name(&buf[i]);
    i += static_cast<DWORD>(name.size()) + 1;
    if (name[0] == '#') continue;
    // GetModuleHandle finds only modules already in the process, so listing a client here does not
    // cause it to be loaded. The first match wins, which makes the order of the section matter.
    if (HMODULE loaded = GetModuleHandle(name.c_str())) return Pin(name, loaded, kSectionTexts), loaded;
  }
  return nullptr;
}

HMODULE FromDefaults() {
  for (const char* name : kDefaultHosts)
    if (HMODULE loaded = GetModuleHandle(name)) return Pin(name, loaded, kDefaultListTexts), loaded;
  // These are programs, whose own module stays in the process until it ends, so they need no Pin.
  for (const char* name : kHostPrograms)
    if (HMODULE program = GetModuleHandle(name)) return program;
  return nullptr;
}

// Flushes after each call so that a line shows at once even when standard output is a file or
// pipe.
int OwnWriter(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = std::vprintf(format, ap);
  va_end(ap);
  std::fflush(stdout);
  return n;
}

// Clears all trace switches first, so that lowering the level turns off what a higher one had
// turned on. The levels build on each other: 1 enables exit and event lines, 2 adds entry lines
// and structures, and a request for 5 is treated as 2.
void ApplyLevel(int level) {
  level = std::clamp(level, kMinLevel, kMaxLevel);
  g_level = level;
  SetLogNone();
  if (level < 1) return;
  SetLogExit(1);
  SetLogEvents(1);
  if (level < 2) return;
  SetLogOnEntry(1);
  SetLogStructs(1);
}

// Looks up a function of the host by name; on failure it shows 'text', whose one argument is the
// module handle, and returns null. The caller must see to it that g_host is set: BindHostOnce
// stores it before BindWithHost, and the two callback getters test it.
template <class Fn>
Fn HostExport(const char* name, const char* text, const char* title) {
  auto fn = reinterpret_cast<Fn>(GetProcAddress(g_host.load(), name));
  if (!fn) MessageBox(0, plat::Format(text, HandleNumber(g_host.load())).c_str(), title, kBoxStyle);
  return fn;
}

void BindWithHost() {
  auto getWriter = HostExport<OVGETLOGWRITEF_FN>(
      "OvGetLogWritef",
      "Could not locate OvGetLogWritef() in Velim.dll client.\nPlease report this to Technical "
      "Support.\n::GetProcAddress(%ld, _OvGetLogWritef)=NULL",
      "apDialogic_Orvel.dll:  OnFirstDllLoad()");
  // Without the writer the binding ends here: OvOnFirstDllLoad is not called, g_writer stays null
  // and ShimLogWriter falls back to OwnWriter.
  if (!getWriter) return;
  // The host's writer is stored and handed to the trace before the host's OvOnFirstDllLoad is
  // called.
  g_writer = getWriter();
  SetLogWritef(g_writer.load());
  auto firstLoad = HostExport<OVONFIRSTDLLLOAD_FN>(
      "OvOnFirstDllLoad",
      "Could not locate OvOnFirstDllLoad() in Velim.dll client.\nPlease report this to Technical "
      "Support.\n::GetProcAddress(%ld, _OvOnFirstDllLoad)=NULL",
      "Velim.dll:  OnFirstDllLoad()");
  if (firstLoad) firstLoad();
}

}  // namespace

// OpenChannel calls this before each dx_open. The first caller does the work, and others arriving
// meanwhile wait until it is complete, so none goes on with a half-made binding.
void BindHostOnce() {
  std::call_once(g_bindOnce, [] {
    HMODULE host = FromSection();
    if (!host) host = FromDefaults();
    g_host = host;
    if (host) {
      BindWithHost();
    } else {
      // No client to bind: the vendor binding must not go looking for one.
      SetVendorBindingWithoutClient();
      g_writer = &OwnWriter;
      SetLogWritef(&OwnWriter);
      ApplyLevel(g_level);
    }
    g_bound = true;
  });
}

bool HostBindingDone() { return g_bound; }
HMODULE HostModule() { return g_host; }

// Usable before the binding too: until g_writer is set, lines go to standard output.
LOGWRITEF ShimLogWriter() {
  LOGWRITEF writer = g_writer;
  return writer ? writer : &OwnWriter;
}

// A pointer once found is kept in g_errFn. A failed lookup is not remembered, so the next call
// looks again. Two threads arriving together may both look, but they store the same pointer.
ORVELERR_FN HostErrorCallback() {
  if (!g_errFn.load() && g_host.load())
    g_errFn = HostExport<ORVELERR_FN>("OrvelErr",
                                      "Could not locate the OrvelErr() function in Orvel Client.\n"
                                      "::GetProcAddress(%ld, OrvelErr)=NULL",
                                      "Velim.dll:  OrvelErr()");
  return g_errFn;
}

ORVELWARNING_FN HostWarningCallback() {
  if (!g_warnFn.load() && g_host.load())
    g_warnFn = HostExport<ORVELWARNING_FN>("OrvelWarning",
                                           "Could not locate the OrvelWarning() function in Orvel client.\n"
                                           "::GetProcAddress(%ld, OrvelWarning)=NULL",
                                           "Velim.dll:  OrvelWarning()");
  return g_warnFn;
}

int DebugLevel() { return g_level; }

// Before the binding the level is only stored, as it comes; ApplyLevel does the clamping. After
// it, a request for 5 at level 2 differs from the current value, so the switches are set again and
// the level stays 2.
void RequestDebugLevel(int level) {
  if (level == g_level) return;
  if (HostBindingDone()) ApplyLevel(level);
  else g_level = level;
}
