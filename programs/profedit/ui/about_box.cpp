/*
 * Hands the shared About box the program's name and the build stamp from its fourth
 * space-separated field on.
 */
#include "about_box.h"

#include "qel/build_stamp.h"
#include "qt_about_box.h"

namespace profedit {

void ShowAboutBox(QWidget* owner) {
  qtabout::ShowAboutBox(owner, {"Configure Profile", QString("Built on ") + QString(QEL_BUILD_STAMP).section(' ', 3)});
}

}  // namespace profedit
