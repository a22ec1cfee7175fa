// The main window's menus for the document windows: Save, Save As and the
// print commands in the File menu, the Edit menu, and the list of open
// windows at the end of the Window menu.
#pragma once
#include <functional>
#include <map>

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;

namespace wb {

// Adds the commands to the bar's File menu (ahead of its Exit group) and an
// Edit menu after it; their keys are the editor's own, shown in the texts.
std::map<int, QAction*> AddDocumentMenus(QMenuBar* bar, const std::function<void(int command)>& run);
// Each time the menu opens it lists the area's shown windows, the active one
// checked.
void AddWindowList(QMenu* menu, QMdiArea* area);

}  // namespace wb
