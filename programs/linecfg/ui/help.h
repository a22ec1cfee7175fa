// Help topics: the help file named in the registry, else the guide
// installed beside the program, opened at the topic's page in the program's
// help window (common/qthelp). Failures show nothing.
#pragma once

class QWidget;

namespace linecfg {

enum HelpTopic {
  kHelpAniPage = 231,
  kHelpDnisPage = 232,
  kHelpPhoneNumberDialog = 234,
  kHelpSheet = 235,
  kHelpTrunkRangeDialog = 576,
};

void ShowHtmlHelp(int topic);
// F1 on 'widget' (and its children) opens 'topic'.
void BindHelpKey(QWidget* widget, int topic);

}  // namespace linecfg
