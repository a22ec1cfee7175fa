// The program's own message boxes: the platform's message-box hook shows
// them as Qt boxes with the flags' buttons, default button and icon.
#pragma once

namespace wb {

void InstallQtMessageBoxes();

}  // namespace wb
