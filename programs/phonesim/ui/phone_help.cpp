/*
 * Picks the help page from the registry value first and the installed guide second, and passes its
 * topic to the help window.
 */
#include "phone_help.h"

#include <string>

#include "help_window.h"
#include "phone_texts.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "qt_boxes.h"

namespace {

void HelpError(const std::string& text) { qtboxes::Box(text, kPhoneCaption, MB_OK | MB_ICONERROR); }

}  // namespace

bool ShowPhoneHelp() {
  std::string file;
  const bool named = plat::RegGetString(HKEY_LOCAL_MACHINE, kPhoneHelpKey, kPhoneHelpValue, file) && !file.empty();
  // What the key lacks, the guide installed beside the program answers.
  const std::string help = named ? file : qelinstall::InstalledDefault("HelpFile");
  // The result is that of ShowPage: a registry name whose page cannot be shown does not fall back
  // to the installed guide.
  if (!help.empty()) return qthelp::ShowPage(qelinstall::HelpTopicIn(help, kPhoneHelpTopic));
  // Reached only without a file name. The key is opened just to choose the message: key absent, or
  // key present with its value missing or empty.
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPhoneHelpKey, 0, KEY_READ, &key) != 0) {
    HelpError(plat::Format("The registry path \"HKEY_LOCAL_MACHINE\\%s\" was not found. The key \"%s\" is needed "
                           "to locate the Simulated Phone help file.",
                           kPhoneHelpKey, kPhoneHelpValue));
    return false;
  }
  RegCloseKey(key);
  HelpError(plat::Format("The registry key \"HKEY_LOCAL_MACHINE\\%s\\%s=<filename>\" was not found. This key is "
                         "needed to locate the Simulated Phone help file.",
                         kPhoneHelpKey, kPhoneHelpValue));
  return false;
}
