// The phone's help: the file named by the machine's registry
// (HKEY_LOCAL_MACHINE "Software\Halvern\Velim\Phonesim", value "HelpFile"),
// else the phone's page of the guide installed beside the program, shown in
// the program's help window (common/qthelp).
#pragma once

inline constexpr const char* kPhoneHelpKey = "Software\\Halvern\\Velim\\Phonesim";
inline constexpr const char* kPhoneHelpValue = "HelpFile";
// The phone's topic in the guide's table.
inline constexpr const char* kPhoneHelpTopic = "phonesim";

// Shows why when neither the registry nor the installation names the file;
// false then.
bool ShowPhoneHelp();
