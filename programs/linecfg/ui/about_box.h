// The About box of the line configuration tool.
#pragma once
class QWidget;

namespace linecfg {

void ShowAboutBox(QWidget* owner);

}  // namespace linecfg
