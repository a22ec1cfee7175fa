// Where the workbench is installed and what it starts from there: the
// installation folder of the machine's key, the programs beside the running
// workbench, the help pages.
#pragma once
#include <string>

namespace wb {

// The "InstallDirectory" of the installation's key, else the installation
// beside the program (installation/installation_values.h); empty, after a
// warning box naming the key or the value, when neither answers.
std::string ReadInstallDirectory();

// The folder of the running program, and a program of the installation in it.
std::string ProgramDirectory();
std::string InstalledProgram(const std::string& name);

// Help topics the shell opens.
constexpr int kHelpUserGuide = 1;
constexpr int kHelpWelcome = 69;
constexpr int kHelpNewDialog = 70;
constexpr int kHelpTextColors = 78;
constexpr int kHelpBuildErrors = 85;
constexpr int kHelpProgramEditor = 80;
constexpr int kHelpEditorOptions = 112;
constexpr int kHelpTutorial = 118;
constexpr int kHelpInspectVariable = 520;
// The Delete Application dialog's own number: it has no topic of its own.
constexpr int kHelpDeleteApplication = 5016;

}  // namespace wb
