// Help topics open as local HTML pages of the installation.
#pragma once
#include <QUrl>
#include <functional>

namespace wb {

// False, after a message, when the installation has no page for the topic.
bool ShowHelp(int topic);

// What opens a help page (the desktop's browser unless set): tests record.
void SetHelpOpener(std::function<bool(const QUrl&)> opener);

}  // namespace wb
