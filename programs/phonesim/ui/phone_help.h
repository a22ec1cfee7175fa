// The phone's help: the HTML file named by the machine's registry
// (HKEY_LOCAL_MACHINE "Software\Halvern\Velim\Phonesim", value "HelpFile"),
// opened at its table of contents by the desktop's viewer.
#pragma once
#include <functional>
#include <string>

inline constexpr const char* kPhoneHelpKey = "Software\\Halvern\\Velim\\Phonesim";
inline constexpr const char* kPhoneHelpValue = "HelpFile";

// Shows why when the registry does not name the file; false then.
bool ShowPhoneHelp();
// Tests see the file the viewer would open instead; null restores the viewer.
void SetPhoneHelpOpener(std::function<bool(const std::string& file)> opener);
