// The pictures of the commands on the tool bars and in the menus: the
// style's standard icons, so they follow the desktop's theme.
#pragma once
#include <QIcon>

namespace wb {

// A null icon for a command without a picture.
QIcon CommandIcon(int command);

}  // namespace wb
