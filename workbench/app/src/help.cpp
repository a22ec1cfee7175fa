#include "help.h"

#include <string>

#include "help_window.h"
#include "platform/debug.h"

namespace wb {

bool ShowHelp(int topic) {
  const qelinstall::HelpTarget page = qelinstall::HelpTopic(std::to_string(topic));
  if (qthelp::ShowPage(page)) return true;
  // Where the page should have been, when anything names it.
  const std::string text =
      page.file.empty() ? "Unable to display help." : "Unable to display help.\n\n" + page.file + " cannot be shown.";
  MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace wb
