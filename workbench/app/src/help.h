// Help topics open as local HTML pages of the installation.
#pragma once

namespace wb {

// False, after a message, when the installation has no page for the topic.
bool ShowHelp(int topic);

}  // namespace wb
