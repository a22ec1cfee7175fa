// The main frame's menus, command states and status bar.
#include <QAction>
#include <QMenuBar>
#include <QStatusBar>

#include "about_box.h"
#include "file_helpers.h"
#include "help.h"
#include "prof_edit_app.h"

namespace profedit {
namespace {

// Minimum width in pixels: a short or empty caret text does not shrink the pane, while a longer
// one can still widen it.
constexpr int kCaretPaneWidth = 90;

}  // namespace

// Creates a command's action, owned by the window and filed in m_actions under its id, which is
// also its object name in decimal. The tab in a text such as "&Undo\tCtrl+Z" only sets off the key
// shown in the menu; the shortcut itself comes from 'keys', and an empty 'keys' leaves the action
// without one.
QAction* CProfEditApp::AddAction(int command, const char* text, const QKeySequence& keys, std::function<void()> run,
                                 const char* prompt) {
  auto* action = new QAction(QString::fromUtf8(text), this);
  action->setObjectName(QString::number(command));
  if (!keys.isEmpty()) action->setShortcut(keys);
  // A prompt has two parts split by a line feed, and the status bar takes the first: "Modify or
  // add multiple IDs\nEdit Multiple IDs" gives "Modify or add multiple IDs".
  if (prompt) action->setStatusTip(QString::fromUtf8(prompt).section('\n', 0, 0));
  connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  // Added to the window as well, so the shortcut works while the menus in place do not hold the
  // action, as with F6, or Ctrl+O under the profile menus.
  addAction(action);
  m_actions[command] = action;
  return action;
}

// Null for an id that was not added. BuildMenus and UpdateCommands use the result unchecked, so
// CreateActions has to run before them.
QAction* CProfEditApp::Action(int command) const {
  auto it = m_actions.find(command);
  return it == m_actions.end() ? nullptr : it->second;
}

// The edit handlers look up the active frame when triggered and test it for null, because a
// command can arrive when no window is open.
void CProfEditApp::CreateActions() {
  AddAction(kCmdOpenProfile, "&Open Profile\tCtrl+O", QKeySequence("Ctrl+O"), [this] { OpenProfile(); });
  AddAction(kCmdRefresh, "Re&fresh Profile...\tCtrl+R", QKeySequence("Ctrl+R"), [this] { OnFileRefresh(); },
            "Scans for new hardware, updates the profile and keeps saved changes.\nRefresh");
  AddAction(kCmdSave, "&Save Profile...\tCtrl+S", QKeySequence("Ctrl+S"), [this] { SaveProfile(); });
  AddAction(kCmdImport, "&Import...", {}, [this] { OnImport(); }, "Imports a file to the profile window.\nImport");
  AddAction(kCmdExport, "&Export...", {}, [this] { OnFileExport(); },
            "Exports saved changes or the current profile.\nExport");
  AddAction(kCmdRecreate, "Re&create Profile...", {}, [this] { RecreateProfile(true); },
            "Scans for new hardware, deletes and recreates the profile.\nRecreate");
  AddAction(kCmdExit, "E&xit", {}, [this] { close(); });
  // The editor control takes its own keys for these; the menu shows them.
  AddAction(kCmdUndo, "&Undo\tCtrl+Z", {}, [this] {
    if (ActiveFrame()) ActiveFrame()->View()->OnEditUndo();
  });
  AddAction(kCmdCut, "Cu&t\tCtrl+X", {}, [this] {
    if (ActiveFrame()) ActiveFrame()->View()->Cut();
  });
  AddAction(kCmdCopy, "&Copy\tCtrl+C", {}, [this] {
    if (ActiveFrame()) ActiveFrame()->View()->Copy();
  });
  AddAction(kCmdPaste, "&Paste\tCtrl+V", {}, [this] {
    if (ActiveFrame()) ActiveFrame()->View()->Paste();
  });
  AddAction(kCmdFind, "&Find...\tCtrl+F", QKeySequence("Ctrl+F"), [this] {
    if (ActiveFrame()) ActiveFrame()->View()->OpenFindDialog(true);
  });
  AddAction(kCmdFindAgain, "Find &Again\tF3", QKeySequence("F3"), [this] {
    if (ActiveProfileView()) ActiveProfileView()->OnFindAgain();
  });
  AddAction(kCmdReplace, "&Replace...\tCtrl+H", QKeySequence("Ctrl+H"), [this] {
    if (ActiveFrame()) ActiveFrame()->View()->OpenFindDialog(false);
  });
  AddAction(kCmdEditMultipleIds, "&Edit Multiple IDs...\tCtrl+E", QKeySequence("Ctrl+E"),
            [this] { OnEditMultipleIds(); }, "Modify or add multiple IDs\nEdit Multiple IDs");
  for (const WindowFile& file : kWindowFiles) {
    const WindowKind kind = file.kind;
    const bool readOnly = file.readOnly;
    // The handler copies kind and readOnly, so it does not depend on the loop's reference. The
    // action is filed by kind too, which is how the View menu and UpdateCommands find it.
    m_viewActions[kind] = AddAction(file.command, file.menuText, {}, [this, kind, readOnly] {
      ShowWindowFile(kind, false, readOnly);
    });
  }
  AddAction(kCmdNewWindow, "&New Window", {}, [this] { OnWindowNew(); });
  AddAction(kCmdCascade, "&Cascade", {}, [this] { m_area->cascadeSubWindows(); });
  AddAction(kCmdTile, "&Tile", {}, [this] { m_area->tileSubWindows(); });
  AddAction(kCmdArrangeIcons, "&Arrange Icons", {}, [this] { ArrangeIcons(); });
  // Pane switching has keys only.
  AddAction(kCmdNextPane, "", QKeySequence("F6"), [this] { m_area->activateNextSubWindow(); });
  AddAction(kCmdPrevPane, "", QKeySequence("Shift+F6"), [this] { m_area->activatePreviousSubWindow(); });
  AddAction(kCmdHelp, "&Help...", QKeySequence("F1"), [] { ShowHelp(kHelpProgram); });
  AddAction(kCmdAbout, "&About...", {}, [this] { ShowAboutBox(this); });
}

// Menu 129 while the Profile window is active, menu 101 otherwise.
void CProfEditApp::BuildMenus(bool profileActive) {
  // Remembered so that OnSubWindowActivated can tell whether the menus in place already fit.
  m_profileMenus = profileActive;
  QMenuBar* bar = menuBar();
  // Clearing takes the old menus off the bar. The command actions belong to the window, so they
  // survive this and are added again below.
  bar->clear();
  bar->setObjectName(profileActive ? "129" : "101");
  QMenu* file = bar->addMenu("&File");
  if (profileActive) {
    for (int c : {kCmdRefresh, kCmdSave}) file->addAction(Action(c));
    file->addSeparator();
    for (int c : {kCmdImport, kCmdExport}) file->addAction(Action(c));
    file->addSeparator();
  } else {
    file->addAction(Action(kCmdOpenProfile));
  }
  file->addAction(Action(kCmdRecreate));
  file->addSeparator();
  file->addAction(Action(kCmdExit));
  QMenu* edit = bar->addMenu("&Edit");
  if (profileActive) {
    for (int c : {kCmdUndo, kCmdCut, kCmdCopy, kCmdPaste}) edit->addAction(Action(c));
    edit->addSeparator();
    for (int c : {kCmdFind, kCmdFindAgain, kCmdReplace}) edit->addAction(Action(c));
    edit->addSeparator();
  } else {
    for (int c : {kCmdCopy, kCmdFind, kCmdReplace}) edit->addAction(Action(c));
    edit->addSeparator();
  }
  edit->addAction(Action(kCmdEditMultipleIds));
  QMenu* view = bar->addMenu("&View");
  // CreateActions filled m_viewActions from this same table; for a kind it lacked, operator[]
  // would insert a null action.
  for (const WindowFile& f : kWindowFiles) view->addAction(m_viewActions[f.kind]);
  QMenu* window = bar->addMenu("&Window");
  for (int c : {kCmdNewWindow, kCmdCascade, kCmdTile, kCmdArrangeIcons}) window->addAction(Action(c));
  QMenu* help = bar->addMenu("&Help");
  for (int c : {kCmdHelp, kCmdAbout}) help->addAction(Action(c));
  // A rebuild makes new menu objects, so the connections are made again here. They refresh the
  // states just before a menu is seen.
  for (QMenu* menu : {file, edit, view, window, help})
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
}

// Sets the states from the active frame, the Profile window and the files on disk. Menu entry and
// shortcut share one action, so disabling it here also stops the key, even for a command the
// current menus do not show.
void CProfEditApp::UpdateCommands() {
  CChildFrame* active = ActiveFrame();
  CProfEditView* profile = ActiveProfileView();
  CChildFrame* profileFrame = FindWindow(WindowKind::Profile);
  Action(kCmdRefresh)->setEnabled(profile != nullptr);
  // Looks for the Profile window anywhere in the area, not just in front, so Ctrl+S stays enabled
  // for a changed profile while a text window is active.
  Action(kCmdSave)->setEnabled(profileFrame && profileFrame->Document()->IsModified());
  Action(kCmdImport)->setEnabled(profile != nullptr);
  Action(kCmdExport)->setEnabled(profile != nullptr);
  Action(kCmdNewWindow)->setEnabled(active != nullptr);
  Action(kCmdFind)->setEnabled(active != nullptr);
  Action(kCmdReplace)->setEnabled(active != nullptr);
  Action(kCmdFindAgain)->setEnabled(profile != nullptr);
  // False without an active frame, so the tests behind it below may use 'active' unchecked. A
  // read-only document loses Undo, Cut and Paste but keeps Copy.
  const bool writable = active && !active->Document()->m_bReadOnly;
  Action(kCmdUndo)->setEnabled(writable && active->Document()->CanUndo());
  Action(kCmdCut)->setEnabled(writable && active->View()->HasSelection());
  Action(kCmdCopy)->setEnabled(active && active->View()->HasSelection());
  Action(kCmdPaste)->setEnabled(writable);
  Action(kCmdEditMultipleIds)->setEnabled(FileExists(FullPath(kProfileText)));
  // The Profile entry stays enabled without its file; the other windows need theirs on disk.
  for (const WindowFile& f : kWindowFiles)
    m_viewActions[f.kind]->setEnabled(f.kind == WindowKind::Profile || FileExists(FullPath(f.file)));
}

// Rebuilds the menus only when the kind of window in front changes: going from one text window to
// another leaves the flag false and the bar as it is. No active frame counts as not the profile.
void CProfEditApp::OnSubWindowActivated() {
  const bool profileActive = ActiveFrame() && ActiveFrame()->Template().hasOwnMenu;
  if (profileActive != m_profileMenus) BuildMenus(profileActive);
  UpdateCommands();
  UpdateStatus();
}

void CProfEditApp::CreateStatusBar() {
  auto pane = [this](const char* text, const char* name, int width = 0) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    if (width) label->setMinimumWidth(width);
    // Permanent widgets stay visible while a temporary message, such as a command's prompt, is
    // shown.
    statusBar()->addPermanentWidget(label);
    return label;
  };
  m_caretPane = pane("", "caret", kCaretPaneWidth);
  m_readOnlyPane = pane("Read Only", "103");
  m_modifiedPane = pane("Modified", "102");
  // No lock-key panes: the window system does not report those states here.
  m_overwritePane = pane("OVR", "ovr");
  statusBar()->showMessage("Ready");
}

// The indicator panes keep their text and are greyed when they do not apply, so the layout stays
// still. The caret text is cleared without a window and otherwise left as it stands.
void CProfEditApp::UpdateStatus() {
  CChildFrame* active = ActiveFrame();
  m_readOnlyPane->setEnabled(active && active->Document()->m_bReadOnly);
  m_modifiedPane->setEnabled(active && active->Document()->IsModified());
  m_overwritePane->setEnabled(active && editor::ViewSettings().overwrite);
  if (!active) m_caretPane->clear();
}

}  // namespace profedit
