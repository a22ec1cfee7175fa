/*
 * Opens the shared Qt About box under this tool's title.
 */
#include "about_box.h"

#include "qt_about_box.h"

namespace linecfg {

void ShowAboutBox(QWidget* owner) { qtabout::ShowAboutBox(owner, {"Trunk Configuration", QString()}); }

}  // namespace linecfg
