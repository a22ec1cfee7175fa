// The About box: the program's name, version and build time.
#pragma once

class QWidget;

namespace profedit {

void ShowAboutBox(QWidget* owner);

}  // namespace profedit
