// Settings a first run needs, in the user's Windows directory: the keys of
// the installation's default QEL.INI and Velim.INI (<install>/Defaults) that
// the user's files lack, the phone the simulated line starts, the simulated
// telephone line's device profile, and what a run still misses.
#pragma once
#include <string>

namespace wb {

// A Windows directory named relative to the folder the workbench started in
// ($QEL_WINDIR) made whole, so the runs, which start in the project's folder,
// read the same settings (phonesim.ini among them) as the workbench.
void PinWindowsDirectory();

// Writes each key of the installation's default files that the user's file
// of the same name does not set; keys the user set stay as they are. A file
// that refuses the write is shown once.
void SeedUserSettings(const std::string& installDir);

// Names 'program' as the phone the simulated line starts ("phonesim.ini"
// [Program] ExePath, read by the line from the Windows directory) unless the
// user's file names one already; a refused write is shown.
void EnsureSimulatedPhone(const std::string& program);

// Writes the device profile of the simulated line with the installation's
// profile writer ('program') when Velim.INI names a profile folder that holds
// no profile yet. False when the profile is still missing afterwards.
bool EnsureSimulatedLineProfile(const std::string& program);

// What a run on the device layer lacks, as the message that names it; empty
// when Velim.INI names a profile folder that holds a profile.
std::string MissingRunSettings();

}  // namespace wb
