// Help topics: the help file named in the registry, opened at a topic.
#pragma once
#include <functional>

class QWidget;

namespace linecfg {

enum HelpTopic {
  kHelpAniPage = 231,
  kHelpDnisPage = 232,
  kHelpPhoneNumberDialog = 234,
  kHelpSheet = 235,
  kHelpTrunkRangeDialog = 576,
};

// Opens the help file at 'topic'; a missing registry value or file shows
// nothing.
void ShowHtmlHelp(int topic);
// Tests see the topics asked for instead of a browser.
void SetHelpHook(std::function<void(int topic)> hook);
// F1 on 'widget' (and its children) opens 'topic'.
void BindHelpKey(QWidget* widget, int topic);

}  // namespace linecfg
