// Help topics: the help file named in the registry, else the installed
// guide's page of the topic, opened at the topic.
#pragma once
#include <QUrl>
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

// What 'topic' opens; empty when no help is named or installed.
QUrl HelpUrl(int topic);
// Opens HelpUrl(topic); no help shows nothing.
void ShowHtmlHelp(int topic);
// Tests see the topics asked for instead of a browser.
void SetHelpHook(std::function<void(int topic)> hook);
// F1 on 'widget' (and its children) opens 'topic'.
void BindHelpKey(QWidget* widget, int topic);

}  // namespace linecfg
