/*
 * Passes a topic to the help window as decimal text: 231 becomes "231".
 */
#include "help.h"

#include <string>

#include "help_window.h"

namespace linecfg {

void ShowHtmlHelp(int topic) { qthelp::ShowTopic(std::to_string(topic)); }

}  // namespace linecfg
