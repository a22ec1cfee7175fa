/*
 * Puts the document commands into an existing menu bar and keeps a window list at the foot of a
 * menu. AddDocumentMenus makes actions from the command tables; each calls the shared run function
 * with its command number, and the returned map finds an action by that number. AddWindowList does
 * its work later, through a connection that rebuilds the entries.
 */
#include "document_menus.h"

#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "wbshell/document_commands.h"

namespace wb {
namespace {

// The whole text must match, mnemonic included: "File" does not find "&File".
QMenu* MenuTitled(QMenuBar* bar, const QString& title) {
  for (QAction* a : bar->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

QAction* MakeAction(QMenu* menu, const DocumentCommandDef& def, const std::function<void(int)>& run) {
  auto* a = new QAction(QString::fromLatin1(def.text), menu);
  a->setData(def.command);
  // The function and the number are copied into the connection, so neither has to outlive this
  // call.
  QObject::connect(a, &QAction::triggered, menu, [run, command = def.command] { run(command); });
  return a;
}

// The File menu's Exit and the separator before it.
QAction* ExitGroup(QMenu* file) {
  const QList<QAction*> actions = file->actions();
  for (int i = int(actions.size()) - 1; i >= 0; --i)
    if (actions[i]->isSeparator()) return actions[i];
  return nullptr;
}

}  // namespace

std::map<int, QAction*> AddDocumentMenus(QMenuBar* bar, const std::function<void(int)>& run) {
  std::map<int, QAction*> actions;
  QMenu* file = MenuTitled(bar, "&File");
  if (!file) return actions;
  // Null when File has no separator; Qt's insert calls then append to the menu.
  QAction* before = ExitGroup(file);
  file->insertSeparator(before);
  for (const auto* group : {&FileDocumentCommands(), &PrintCommands()}) {
    for (const DocumentCommandDef& def : *group) {
      QAction* a = MakeAction(file, def, run);
      file->insertAction(before, a);
      actions[def.command] = a;
    }
    // Comparing addresses puts this separator after the first group only, between saving and
    // printing.
    if (group == &FileDocumentCommands()) file->insertSeparator(before);
  }
  auto* edit = new QMenu("&Edit", bar);
  edit->setObjectName("editMenu");
  for (const DocumentCommandDef& def : EditCommands()) {
    if (!def.text) {
      edit->addSeparator();
      continue;
    }
    QAction* a = MakeAction(edit, def, run);
    edit->addAction(a);
    actions[def.command] = a;
  }
  const QList<QAction*> menus = bar->actions();
  const int fileAt = int(menus.indexOf(file->menuAction()));
  // Null, when File is the last menu, makes insertMenu append.
  bar->insertMenu(fileAt + 1 < menus.size() ? menus[fileAt + 1] : nullptr, edit);
  return actions;
}

void AddWindowList(QMenu* menu, QMdiArea* area) {
  auto* list = new QActionGroup(menu);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, area, list] {
    // The group holds what the previous opening added, separator included; deleting an action also
    // removes it from the menu, so entries do not pile up.
    for (QAction* a : list->actions()) delete a;
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    int number = 0;
    for (QMdiSubWindow* window : windows) {
      if (window->isHidden()) continue;  // a closed debugger window waits hidden
      if (number == 0) list->addAction(menu->addSeparator());
      // Hidden windows use up no number: with the second of three hidden, the third is listed as
      // 2.
      ++number;
      QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(number).arg(window->windowTitle()));
      a->setCheckable(true);
      a->setChecked(window == area->activeSubWindow());
      QObject::connect(a, &QAction::triggered, area, [area, window] { area->setActiveSubWindow(window); });
      list->addAction(a);
    }
  });
}

}  // namespace wb
