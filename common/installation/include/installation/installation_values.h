// The installation's values of HKEY_LOCAL_MACHINE "Software\Halvern\Velim\QEL":
// what the machine's key holds, else what the installation the running
// program belongs to answers from its own folders, so an installed tree
// works wherever it was installed, with no key written for it.
//   InstallDirectory  <root>/share/qel, when it holds the Support folder
//   dbplug            <root>/lib/qel/libdbplug.so, when it is there
//   HelpFile          <root>/share/qel/help, the installed guide's folder
#pragma once
#include <string>

namespace qelinstall {

constexpr const char kInstallationKey[] = "Software\\Halvern\\Velim\\QEL";

// The folder above the programs' bin/ (empty: nothing is answered).
void SetInstallationRoot(const std::string& root);
const std::string& InstallationRoot();
// The folder above the running program's own folder.
std::string RunningProgramRoot();

// The key's text value, else the installation's answer; empty when neither.
std::string InstallationValue(const std::string& name);
// The installation's own answer alone.
std::string InstalledDefault(const std::string& name);

// A page of help and the section in it ('anchor', empty for the top).
struct HelpTarget {
  std::string file;
  std::string anchor;
  bool operator==(const HelpTarget&) const = default;
};

// A help topic ("70", "phonesim") in the help that 'helpFile' names: in a
// guide's folder, the page and section its table (kHelpTopicTable) gives the
// topic, else the guide's contents (kHelpContents); any other file is the
// page itself. An empty file when nothing is there.
HelpTarget HelpTopicIn(const std::string& helpFile, const std::string& topic);
// The same in the help of "HelpFile" (InstallationValue).
HelpTarget HelpTopic(const std::string& topic);

constexpr const char kHelpTopicTable[] = "topics.txt";
constexpr const char kHelpContents[] = "index.html";

}  // namespace qelinstall
