// The File menu's recent projects and files, above its Exit: "&1 <path>"
// and on, newest first, each opening its file; one whose file is gone
// leaves the list. An empty list shows "Recent File", greyed.
#pragma once
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "wbshell/recent_files.h"

class QAction;
class QMenu;

namespace wb {

class CRecentFileMenu : public QObject {
  Q_OBJECT
 public:
  // Placed in the menu that holds 'exit', before the group Exit ends;
  // 'open' opens a file and says whether it did.
  CRecentFileMenu(QAction* exit, std::function<bool(const std::string&)> open);

  void Add(const std::string& path);
  const std::vector<std::string>& entries() const { return list_.entries(); }

 private:
  void Rebuild();
  void Open(const std::string& path);

  QMenu* menu_;
  QAction* end_;
  std::vector<QAction*> items_;
  RecentFileList list_;
  std::function<bool(const std::string&)> open_;
};

}  // namespace wb
