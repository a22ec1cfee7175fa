// Files dropped on a window open as the File menu's Open opens them: the
// window is brought forward, then each file opens once the drop is over
// (so no box or dialog runs inside the drag).
#pragma once
#include <functional>
#include <string>

class QWidget;

namespace wb {

void AcceptDroppedFiles(QWidget* window, std::function<void(const std::string& path)> open);

}  // namespace wb
