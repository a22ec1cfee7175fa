// profcli: builds and maintains the device profile from the command line.
#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "inikeys/ini_keys.h"
#include "outputs.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "profile_text.h"
#include "qel/build_stamp.h"
#include "scan.h"
#include "velim/layer.h"
#include "velim/profile.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kIncludeSectionSize = 4096;

// The stamps must be equal character for character, and a null layer version counts as a mismatch.
bool CheckVersion() {
  const char* layer = GetVUXVersion();
  if (layer && std::strcmp(layer, QEL_BUILD_STAMP) == 0) return true;
  const char* layerPath = OvGetDLLPathName();
  char text[2048];
  std::snprintf(text, sizeof text,
                "The version of profcli.exe installed does not match the version of Velim.dll installed."
                "The version of profcli.exe must match the version of Velim.dll it shipped with. If "
                "profedit.exe or Velim.dll have been updated but not both a mismatch can occur.\n\n"
                "profedit.exe location = %s\nVelim.dll location = %s\n\nprofedit.exe version = %s\n"
                "Velim.dll version = %s",
                plat::ExecutablePath().substr(0, 260).c_str(), layerPath ? layerPath : "", QEL_BUILD_STAMP,
                layer ? layer : "");
  MessageBox(0, text, "Mismatched Versions of profedit.exe and Velim.dll",
             MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
  return false;
}

// The section arrives as strings laid end to end, closed by an empty one: "a\0b\0\0" gives the
// files "a" and "b". Entries starting with '#' are skipped. An empty section is a success, and the
// first file that fails stops the rest.
bool ApplyIncludeFiles(CProfile& profile) {
  char section[kIncludeSectionSize];
  const DWORD length = ini_read_section(ini_key::ProfileIncludeFiles, section, sizeof section);
  if (length == 0) return true;
  ConsoleOut("These files are included in Velim.ini [ProfileIncludeFiles]\n");
  for (const char* line = section; *line; line += std::strlen(line) + 1)
    if (line[0] != '#' && !ApplyProfileFile(line, profile, true)) return false;
  return true;
}

// The steps after the command line; the first failure ends the run unsaved.
bool RunSteps(const ProfcliOptions& o, CProfile& profile) {
  if (o.deleteProfile) {
    // The files stay until the save replaces them: a failed rebuild leaves
    // the previous profile on disk.
    CProfile emptied;
    if (!emptied.Empty()) return false;
  }
  if (o.scan) {
    CProfileScanMonitor monitor;
    // While the scan runs, the error callback writes to the log. The console is restored before
    // the result is tested, so later steps report there even if scanning failed.
    SetErrorsToConsole(false);
    const bool scanned = ScanProfile(monitor);
    SetErrorsToConsole(true);
    if (!scanned) return false;
  }
  // With merge false the lines are listed instead of being set in the profile.
  if (o.parse && !ApplyProfileFile(o.parseFile.c_str(), profile, false)) return false;
  if (o.merge && !ApplyProfileFile(o.mergeFile.c_str(), profile, true)) return false;
  if (o.include && !ApplyIncludeFiles(profile)) return false;
  // Listing comes after the merges so that it shows their result, and a failed listing also
  // prevents the save.
  if (o.list && !ListProfile(profile)) return false;
  return profile.Save();
}

// The exit code stays at failure unless help was asked for or every step, the save included,
// succeeded. A run without arguments prints the usage and counts as failed.
int ProfileMain(int argc, char** argv) {
  if (!CheckVersion()) return kExitFailed;
  Orvel_AddRef();
  int code = kExitFailed;
  {
    // The inner block makes the profile object's destructor run before Orvel_RelRef.
    CProfile profile;
    ProfcliOptions options;
    if (argc < 2) {
      PrintUsage();
    } else {
      const CommandLine line = ReadCommandLine(argc, argv, &options);
      if (line == CommandLine::Help) code = kExitOk;
      if (line == CommandLine::Run) {
        // Set before any step, since both the reader and the listing consult this mode.
        SetSymbolicMode(options.symbolic);
        // Deleting the profile starts a fresh log and -L a fresh listing; otherwise the files are
        // appended to.
        OpenOutputs(options.deleteProfile, options.list);
        if (RunSteps(options, profile)) {
          CloseOutputs();
          code = kExitOk;
        }
      }
    }
  }
  Orvel_RelRef();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  return ProfileMain(argc, argv);
}
