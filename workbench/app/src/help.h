// Help topics open at their page of the installed guide, in the program's
// help window (common/qthelp).
#pragma once

namespace wb {

// False, after a message, when no page of the topic can be shown.
bool ShowHelp(int topic);

}  // namespace wb
