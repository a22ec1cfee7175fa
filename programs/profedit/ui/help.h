// Help topics: the help file named in the registry, else the installed
// guide's page of the topic, else profedit.chm in the initial working folder.
#pragma once
#include <functional>
#include <string>

namespace profedit {

enum HelpTopic { kHelpProgram = 1, kHelpEditMultipleIds = 2 };

void ShowHelp(int topic);
// The file 'topic' is shown from.
std::string HelpFile(int topic);
// Tests see the topics asked for instead of a browser.
void SetHelpHook(std::function<void(int topic)> hook);

}  // namespace profedit
