// Help topics: the help file named in the registry, else the installed
// guide's page of the topic, else profedit.chm in the initial working
// folder; shown in the program's help window (common/qthelp).
#pragma once
#include "installation/installation_values.h"

namespace profedit {

enum HelpTopic { kHelpProgram = 1, kHelpEditMultipleIds = 2 };

void ShowHelp(int topic);
// The page and section 'topic' is shown from.
qelinstall::HelpTarget HelpPage(int topic);

}  // namespace profedit
