// Settings a first run needs, in the user's Windows directory: the keys of
// the installation's default QEL.INI and Velim.INI (<install>/Defaults) that
// the user's files lack, the simulated telephone line's device profile, and
// what a run still misses.
#pragma once
#include <string>

namespace wb {

// Writes each key of the installation's default files that the user's file
// of the same name does not set; keys the user set stay as they are.
void SeedUserSettings(const std::string& installDir);

// Writes the device profile of the simulated line with the installation's
// profile writer ('program') when Velim.INI names a profile folder that holds
// no profile yet. False when the profile is still missing afterwards.
bool EnsureSimulatedLineProfile(const std::string& program);

// What a run on the device layer lacks, as the message that names it; empty
// when Velim.INI names a profile folder that holds a profile.
std::string MissingRunSettings();

}  // namespace wb
