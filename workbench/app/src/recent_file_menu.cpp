/*
 * Keeps a block of recent-file actions in an existing menu in step with a stored list. Each change
 * to the list ends in Rebuild, which discards the block's actions and inserts new ones before
 * end_. The object is a child of the menu and is deleted with it.
 */
#include "recent_file_menu.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <filesystem>

namespace wb {
namespace {

// A long path keeps its start and its file name.
constexpr int kTextWidth = 360;

}  // namespace

CRecentFileMenu::CRecentFileMenu(QAction* exit, std::function<bool(const std::string&)> open)
    : menu_(nullptr), open_(std::move(open)) {
  // The menu is found through the action, so 'exit' must already be in one; menu_ is used
  // unchecked from here on.
  for (QObject* owner : exit->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(owner)) menu_ = menu;
  setParent(menu_);
  const QList<QAction*> actions = menu_->actions();
  const qsizetype at = actions.indexOf(exit);
  // With Open, separator, Exit, the index is 2 and the separator before it becomes end_; without
  // that separator, the block goes right before Exit.
  end_ = at > 0 && actions[at - 1]->isSeparator() ? actions[at - 1] : exit;
  menu_->insertSeparator(end_);
  list_.Load();
  Rebuild();
}

void CRecentFileMenu::Add(const std::string& path) {
  list_.Add(path);
  Rebuild();
}

void CRecentFileMenu::Open(const std::string& path) {
  std::error_code ec;
  // A file that failed to open but still exists keeps its entry.
  if (open_(path) || std::filesystem::exists(path, ec)) return;
  list_.Remove(path);
  Rebuild();
}

void CRecentFileMenu::Rebuild() {
  // Later: the action that asked may still be running its signal.
  for (QAction* a : items_) {
    menu_->removeAction(a);
    a->deleteLater();
  }
  items_.clear();
  const QFontMetrics metrics(menu_->font());
  int number = 0;
  for (const std::string& path : list_.entries()) {
    // Shortened before "&" is doubled, so the width is measured on the visible text and a doubled
    // pair cannot be split.
    QString shown = metrics.elidedText(QString::fromStdString(path), Qt::ElideMiddle, kTextWidth);
    auto* a = new QAction(QStringLiteral("&%1 %2").arg(++number).arg(shown.replace('&', "&&")), menu_);
    a->setObjectName(QStringLiteral("recentFile"));
    a->setData(QString::fromStdString(path));
    connect(a, &QAction::triggered, this, [this, path] { Open(path); });
    items_.push_back(a);
  }
  if (items_.empty()) {
    auto* none = new QAction(QStringLiteral("Recent File"), menu_);
    none->setEnabled(false);
    // Listed like the others, so the next Rebuild removes it.
    items_.push_back(none);
  }
  for (QAction* a : items_) menu_->insertAction(end_, a);
}

}  // namespace wb
