// Help topics: the help file named in the registry, else the guide
// installed beside the program, opened at the topic's page in the program's
// help window (common/qthelp). Failures show nothing.
#pragma once

namespace linecfg {

enum HelpTopic {
  kHelpAniPage = 231,
  kHelpDnisPage = 232,
  kHelpPhoneNumberDialog = 234,
  kHelpSheet = 235,
  kHelpTrunkRangeDialog = 576,
};

void ShowHtmlHelp(int topic);

}  // namespace linecfg
