// Where the workbench is installed and what it starts from there: the
// installation folder of the machine's key, the programs beside the running
// workbench, the help pages.
#pragma once
#include <string>

namespace wb {

// The "InstallDirectory" of the installation's key, else the installation
// beside the program (wbhelpers/installation_values.h); empty, after a
// warning box naming the key or the value, when neither answers.
std::string ReadInstallDirectory();

// The folder of the running program, and a program of the installation in it.
std::string ProgramDirectory();
std::string InstalledProgram(const std::string& name);

// The local page of a help topic: "<HelpFile>/<topic>.html" when the
// installation's "HelpFile" names a folder (its "index.html", the guide's
// contents, for a topic without a page), else the file itself; empty when
// no help is installed.
std::string HelpPage(int topic);

// Help topics the shell opens.
constexpr int kHelpUserGuide = 1;
constexpr int kHelpNewDialog = 70;
constexpr int kHelpTextColors = 78;
constexpr int kHelpBuildErrors = 85;
constexpr int kHelpEditorOptions = 112;
constexpr int kHelpTutorial = 118;
constexpr int kHelpInspectVariable = 520;

}  // namespace wb
