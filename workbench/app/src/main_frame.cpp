/*
 * Builds the main window and sends a chosen menu command to whoever answers it: the debugger's
 * task list, the frame, the active document or the application. documents_ ties an open document
 * to its MDI window; the title, command states and status panes are worked out from it and the
 * active window. The constructor makes the actions first, then the bars that reuse them, then the
 * status bar, and loads stored settings last. A document window closes through eventFilter, which
 * offers to save and hands the view back; the frame closes through closeEvent, which also stores
 * the layout.
 */
#include "main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

#include "colour_dialog.h"
#include "command_icons.h"
#include "document_menus.h"
#include "help.h"
#include "output_bar.h"
#include "print_commands.h"
#include "project_bar.h"
#include "save_prompt.h"
#include "screen_fit.h"
#include "task_list_frame.h"
#include "platform/path.h"
#include "platform/text.h"
#include "wbhelpers/file_identity.h"
#include "wbshell/hide_ui.h"
#include "wbshell/frame_title.h"
#include "wbshell/document_commands.h"
#include "wbshell/installation.h"
#include "wbshell/profile.h"

namespace wb {
namespace {

// The frame's own commands; the rest are the application's.
bool FrameCommand(int command) {
  // Keep this list in step with the second switch in Dispatch: a command missing here never
  // reaches its case there, and one listed here without a case does nothing. UpdateCommands also
  // skips these, so they stay enabled.
  switch (command) {
    case kCmdStandardToolbar:
    case kCmdProjectWindow:
    case kCmdOutputWindow:
    case kCmdDebuggerToolbar:
    case kCmdTaskBar:
    case kCmdDockingView:
    case kCmdTextColors:
    case kCmdUserGuide:
    case kCmdCascade:
    case kCmdTile:
    case kCmdExit:
      return true;
    default:
      return false;
  }
}

// An empty sequence leaves the action without a key. The task commands do not come through here;
// AddTaskCommands reads their keys from the command text.
QKeySequence Shortcut(int command) {
  switch (command) {
    case kCmdNew: return QKeySequence("Ctrl+N");
    case kCmdOpen: return QKeySequence("Ctrl+O");
    case kCmdCompileProject: return QKeySequence("Ctrl+F5");
    case kCmdRunProject: return QKeySequence("F5");
    case kCmdDebugProject: return QKeySequence("F6");
    case kCmdUserGuide: return QKeySequence("F1");
    default: return {};
  }
}

// Gives the view back to its document, which owns it.
void DetachView(QMdiSubWindow* window) {
  // Qt deletes a window's children with it, so the view has to leave before the window is deleted.
  // The pointer is read first because setWidget(nullptr) makes widget() return null.
  QWidget* view = window->widget();
  window->setWidget(nullptr);
  if (!view) return;
  view->hide();
  view->setParent(nullptr);
}

// Dispatch stores a debugger bar's state under this name and ShowDebugBars reads it back, so both
// must use the same one.
constexpr const char kDebuggerBarState[] = "Debugger";
// The menu that also carries the task commands.
constexpr const char kDebugMenu[] = "&Debug";
constexpr const char kTaskBarState[] = "Debug Status";
// Whether document windows open maximised, as the last one was left.
constexpr const char kChildWindow[] = "ChildWindow";
constexpr const char kStartMaximized[] = "StartMaximized";
// A window's place in the document area as first given.
constexpr const char kPlacedAt[] = "placedAt";

Rect WorkArea(const QScreen* screen) {
  // QRect's right() and bottom() name the last pixel inside, while Rect's edges lie one past it.
  // The 800 by 600 fallback has right() 799 and so becomes 0, 0, 800, 600.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  return {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
}

}  // namespace

// The entry owns the document but not the window, which belongs to the MDI area. It must be erased
// when its window goes, or the pointer is left dangling.
struct CMainFrame::Document {
  std::unique_ptr<ProgramDocument> doc;
  DocType type;
  QMdiSubWindow* window;
};

// The error navigation's view of the open documents: ids are their places.
class CMainFrame::Finder : public DocumentFinder {
 public:
  explicit Finder(CMainFrame& frame) : frame_(frame) {}
  int FindOpen(DocType type, const std::string& file) override { return Id(frame_.FindDocument(type, file)); }
  int Open(const std::string& path, DocType type) override { return Id(frame_.OpenDocument(path, type)); }
  void GotoLine(int document, int line) override {
    // The id is used as an index without a check, so it must be a place that FindOpen or Open has
    // just returned, not their -1.
    ProgramDocument* doc = frame_.documents_[static_cast<std::size_t>(document)]->doc.get();
    frame_.Activate(doc);
    doc->GotoLine(line);
    doc->view()->repaint();
  }

 private:
  // A place holds only until a document is closed, since erasing an entry moves the later ones
  // down. A null document gives -1, because AddWindow never stores one.
  int Id(ProgramDocument* doc) const {
    for (std::size_t i = 0; i < frame_.documents_.size(); ++i)
      if (frame_.documents_[i]->doc.get() == doc) return static_cast<int>(i);
    return -1;
  }
  CMainFrame& frame_;
};

CMainFrame::CMainFrame() : mdi_(new QMdiArea(this)) {
  setObjectName("mainFrame");
  setCentralWidget(mdi_);
  setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks);
  // This also runs when the last window goes or a debugger window becomes active. ActiveDocument()
  // is then null, but the title and the commands still have to follow.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
    if (ProgramDocument* active = ActiveDocument()) active->Activated();
    UpdateTitle();
    UpdateCommands();
  });
  // Coming back from another program to any of the workbench's windows.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) QueueDiskCheck();
  });
  // The menus come first because CreateBars fills the tool bars from actions_, which CreateMenus
  // sets up.
  CreateMenus();
  print_ = std::make_unique<CPrintCommands>();
  documentActions_ = AddDocumentMenus(menuBar(), [this](int command) { RunDocumentCommand(command); });
  for (QAction* a : menuBar()->actions()) {
    if (!a->menu()) continue;
    // Menus made by CreateMenus already have this connection, and the unique flag keeps them from
    // refreshing twice. Those that AddDocumentMenus added get it here.
    connect(a->menu(), &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands, Qt::UniqueConnection);
    if (a->text() == "&Window") AddWindowList(a->menu(), mdi_);
  }
  CreateBars();
  CreateStatusBar();

  placement_.Load();
  editor_.Load();
  colours_.Load(WindowColour());
  const Rect r = placement_.stored ? placement_.normal : FirstPlacement(WorkArea(screen()));
  // Takes off the one that Rect's far edges add: left 100 and right 900 make a QRect from 100 to
  // 899, 800 wide.
  setGeometry(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));

  projectSize_.Load();
  outputSize_.Load();
  project_->resize(projectSize_.cx, projectSize_.cy);
  // A docked bar takes its width from the dock area, not from resize.
  resizeDocks({project_}, {std::max(projectSize_.cx, project_->minimumWidth())}, Qt::Horizontal);
  output_->resize(outputSize_.cx, outputSize_.cy);
  project_->setVisible(projectSize_.shown());
  output_->setVisible(outputSize_.shown());
  HideDebugBars();
  UpdateTitle();
}

CMainFrame::~CMainFrame() {
  // Deleting the children hides them; their signals must not reach the
  // members this frame has already destroyed.
  for (QObject* sender : std::initializer_list<QObject*>{mdi_, project_, output_, taskList_})
    if (sender) disconnect(sender, nullptr, this, nullptr);
}

void CMainFrame::ShowStored() {
  // Only the maximised state is restored; any other stored command shows the window normally.
  if (placement_.showCmd == kShowMaximized) showMaximized();
  else show();
}

void CMainFrame::CreateMenus() {
  for (const MenuDef& def : MainMenus()) {
    QMenu* menu = menuBar()->addMenu(def.title);
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    for (int command : def.commands) {
      if (command == kCmdNone) {
        menu->addSeparator();
        continue;
      }
      // Whatever follows the tab in the command text is cut off, since the key is set on the
      // action itself and Qt draws it in the menu.
      QString text = QString::fromStdString(CommandText(command)).section('\t', 0, 0);
      QAction* a = menu->addAction(text);
      a->setData(command);
      a->setShortcut(Shortcut(command));
      a->setIcon(CommandIcon(command));
      connect(a, &QAction::triggered, this, [this, command] { Dispatch(command); });
      // The map keeps one action for a command, the last one made. UpdateCommands and action()
      // reach no other.
      actions_[command] = a;
    }
    if (QString(def.title) == kDebugMenu) AddTaskCommands(menu);
  }
  // These must already have an action from the menus or the task commands above, because
  // operator[] would insert a null pointer for a missing one.
  for (int command : {kCmdStandardToolbar, kCmdProjectWindow, kCmdOutputWindow, kCmdDebuggerToolbar, kCmdTaskBar,
                      kCmdTasksWindow, kCmdVariablesWindow})
    actions_[command]->setCheckable(true);
}

void CMainFrame::AddTaskCommands(QMenu* menu) {
  menu->addSeparator();
  for (const TaskCommandDef& def : TaskCommands()) {
    QString text = QString::fromLatin1(def.text);
    QAction* a = menu->addAction(text.section('\t', 0, 0));
    a->setData(def.command);
    // The key is the part after the tab, with its spaces taken out: "Shift + F5" would be read as
    // "Shift+F5".
    a->setShortcut(QKeySequence(text.section('\t', 1).remove(' ')));
    a->setIcon(CommandIcon(def.command));
    connect(a, &QAction::triggered, this, [this, command = def.command] { Dispatch(command); });
    actions_[def.command] = a;
  }
}

void CMainFrame::CreateBars() {
  standard_ = addToolBar("Standard");
  standard_->setObjectName("standardBar");
  // The buttons are the menus' own QAction objects, so enabling, ticking or renaming one in
  // UpdateCommands changes both places at once. kCmdNone stands for a separator.
  for (int command : {kCmdNew, kCmdOpen, kCmdSaveProject, kCmdNone, kCmdCompileProject, kCmdRunProject,
                      kCmdDebugProject, kCmdStopRunning, kCmdNone, kCmdAbout}) {
    if (command == kCmdNone) standard_->addSeparator();
    else standard_->addAction(actions_[command]);
  }
  debugger_ = addToolBar("Debugger");
  debugger_->setObjectName("debuggerBar");
  for (int command : std::initializer_list<int>{kCmdPause, kCmdResume, kCmdStepNext, kCmdStepInto, kCmdStepOut,
                                                kCmdNone, kCmdStopDebugging, kCmdVariablesWindow, kCmdBreakpoints,
                                                kCmdRefreshTasks}) {
    if (command == kCmdNone) debugger_->addSeparator();
    else debugger_->addAction(actions_[command]);
  }
  taskBar_ = addToolBar("Current Task");
  taskBar_->setObjectName("taskBar");
  taskList_ = new CTaskListFrame(taskBar_);
  connect(taskList_, &CTaskListFrame::changed, this, &CMainFrame::UpdateCommands);

  project_ = new CProjectBar(this);
  addDockWidget(Qt::LeftDockWidgetArea, project_);
  output_ = new COutputBar(this);
  addDockWidget(Qt::BottomDockWidgetArea, output_);
  for (QDockWidget* dock : {static_cast<QDockWidget*>(project_), static_cast<QDockWidget*>(output_)})
    connect(dock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommands);
}

void CMainFrame::CreateStatusBar() {
  pane_ = new QLabel(statusBar());
  pane_->setObjectName("pane1");
  pane_->setMinimumWidth(90);
  modified_ = new QLabel("Modified", statusBar());
  overwrite_ = new QLabel("Overwrite", statusBar());
  overwrite_->setEnabled(false);
  // Permanent widgets line up in the order they are added: position, Modified, Read Only,
  // Overwrite.
  statusBar()->addPermanentWidget(pane_);
  statusBar()->addPermanentWidget(modified_);
  readOnly_ = new QLabel(statusBar());
  readOnly_->setObjectName("readOnlyPane");
  overwrite_->setObjectName("overwritePane");
  statusBar()->addPermanentWidget(readOnly_);
  statusBar()->addPermanentWidget(overwrite_);
  modified_->setVisible(false);
}

QAction* CMainFrame::action(int command) const {
  // Looks up with find, since operator[] would add a null entry that UpdateCommands would later
  // follow.
  auto found = actions_.find(command);
  return found == actions_.end() ? nullptr : found->second;
}

void CMainFrame::Dispatch(int command) {
  // Task commands are tried first and return without a refresh here; the task list's changed
  // signal is what is connected to UpdateCommands.
  if (FindTaskCommand(command)) {
    taskList_->RunCommand(command);
    return;
  }
  if (!FrameCommand(command)) {
    // The active document has the first say, and the application hears only of commands it does
    // not claim. A claimed command that is disabled stops here without running.
    if (!RunWindowCommand(command) && onCommand) onCommand(command);
    UpdateCommands();
    return;
  }
  switch (command) {
    case kCmdStandardToolbar: ToggleBar(standard_); break;
    case kCmdProjectWindow: ToggleBar(project_); break;
    case kCmdOutputWindow: ToggleBar(output_); break;
    case kCmdDebuggerToolbar:
      ToggleBar(debugger_);
      // Only the user's own toggle is stored. ShowDebugBars and HideDebugBars leave the stored
      // state alone, so hiding the bars in mode 2 does not lose the choice that mode 3 restores.
      StoreDebugBarShown(kDebuggerBarState, debugger_->isVisible());
      break;
    case kCmdTaskBar:
      ToggleBar(taskBar_);
      StoreDebugBarShown(kTaskBarState, taskBar_->isVisible());
      break;
    case kCmdDockingView: project_->ToggleDocking(); break;
    case kCmdTextColors: ShowTextColors(); break;
    case kCmdUserGuide: ShowHelp(kHelpUserGuide); break;
    case kCmdCascade: mdi_->cascadeSubWindows(); break;
    case kCmdTile: mdi_->tileSubWindows(); break;
    case kCmdExit: close(); break;
  }
  UpdateCommands();
}

bool CMainFrame::RunWindowCommand(int command) {
  ProgramDocument* active = ActiveDocument();
  CommandState state;
  if (!active || !active->WindowCommandState(command, state)) return false;
  if (state.enabled) active->RunCommand(command);
  return true;
}

void CMainFrame::ToggleBar(QWidget* bar) { bar->setVisible(!bar->isVisible()); }

void CMainFrame::UpdateCommands() {
  // Before the application has set shellState, a default state stands in for it.
  ShellState state = shellState ? shellState() : ShellState{};
  ProgramDocument* active = ActiveDocument();
  for (auto& [command, a] : actions_) {
    if (FrameCommand(command)) continue;
    if (FindTaskCommand(command)) {
      a->setEnabled(taskList_ && taskList_->CommandEnabled(command));
      continue;
    }
    CommandState s = StateOf(command, state);
    // The shell's answer is filled in first and the active document may then overwrite it, so for
    // a command both know the document's state and text win.
    if (active) active->WindowCommandState(command, s);
    a->setEnabled(s.enabled);
    a->setText(QString::fromStdString(s.text).section('\t', 0, 0));
  }
  // A checkable action flips its own tick when triggered. Setting the ticks from what is really
  // visible also covers a bar closed by its own button.
  actions_[kCmdStandardToolbar]->setChecked(standard_->isVisible());
  actions_[kCmdProjectWindow]->setChecked(project_->isVisible());
  actions_[kCmdOutputWindow]->setChecked(output_->isVisible());
  actions_[kCmdDebuggerToolbar]->setChecked(debugger_->isVisible());
  actions_[kCmdTaskBar]->setChecked(taskBar_->isVisible());
  actions_[kCmdTasksWindow]->setChecked(state.tasksWindowShown);
  actions_[kCmdVariablesWindow]->setChecked(state.watchShown);
  modified_->setVisible(active && active->modified());
  UpdateDocumentCommands();
}

// The panes read empty while they do not apply.
void CMainFrame::UpdateDocumentCommands() {
  ProgramDocument* active = ActiveDocument();
  for (auto& [command, a] : documentActions_) {
    const bool printing = command == kCmdPrint || command == kCmdPrintPreview;
    // Print setup needs no document, printing and preview need just an active one, and the
    // remaining commands also need that document's consent.
    a->setEnabled(command == kCmdPrintSetup || (active && (printing || active->CommandEnabled(command))));
  }
  const bool readOnly = active && active->ReadOnly();
  const bool overwrite = active && active->Overwrite();
  readOnly_->setText(readOnly ? "Read Only" : "");
  overwrite_->setText(overwrite ? "Overwrite" : "");
  overwrite_->setEnabled(overwrite);
}

ProgramDocument* CMainFrame::ActiveDocument() const {
  QMdiSubWindow* window = mdi_->activeSubWindow();
  // Windows added by PlaceWindow are not in documents_, so while one of them is active there is no
  // active document and the result is null.
  for (const auto& d : documents_)
    if (d->window == window) return d->doc.get();
  return nullptr;
}

void CMainFrame::RunDocumentCommand(int command) {
  ProgramDocument* active = ActiveDocument();
  // Comes before the null check because the printer can be set up with no document open.
  if (command == kCmdPrintSetup) print_->Setup(this);
  if (!active) return;
  switch (command) {
    case kCmdPrint: print_->Print(*active, this); break;
    case kCmdPrintPreview: print_->Preview(*active, this); break;
    default: active->RunCommand(command); break;
  }
  // The command may have given the document another name, so the titles are read again from the
  // paths.
  RefreshDocumentTitles();
  UpdateCommands();
}

bool CMainFrame::CloseDocument(ProgramDocument* document) {
  // Closing goes through eventFilter, which erases the entry from documents_. The loop must
  // therefore end here, as its iterator is no longer valid. A document that is not open counts as
  // closed.
  for (const auto& d : documents_)
    if (d->doc.get() == document) return d->window->close();
  return true;
}

bool CMainFrame::SaveAllModified() {
  // Stops at the first cancelled prompt; documents already saved before it stay saved. Going by
  // index, the loop checks the size afresh at each step.
  for (std::size_t i = 0; i < documents_.size(); ++i)
    if (!SaveModified(*documents_[i]->doc)) return false;
  RefreshDocumentTitles();
  return true;
}

void CMainFrame::RefreshDocumentTitles() {
  for (const auto& d : documents_) {
    const std::string path = d->doc->path();
    // Only the part after the last slash is shown: "/work/demo/main.cpp" becomes "main.cpp".
    d->window->setWindowTitle(path.empty() ? QString("Untitled") : QString::fromStdString(path).section('/', -1));
  }
  UpdateTitle();
}

void CMainFrame::UpdateTitle() {
  TitleParts parts;
  if (shellState) parts.project = shellState().projectTitle;
  // The name is taken from the window's title, not from the document, so window titles have to be
  // set before this is called, as RefreshDocumentTitles does.
  if (QMdiSubWindow* active = mdi_->activeSubWindow()) {
    parts.childActive = true;
    parts.childMaximized = active->isMaximized();
    parts.documentTitle = parts.childTitle = active->windowTitle().toStdString();
  }
  setWindowTitle(QString::fromStdString(FrameTitle(parts)));
}

void CMainFrame::ShowOutputBar() {
  output_->setEnabled(true);
  output_->show();
}

void CMainFrame::AddOutputLine(const QString& text) { output_->AddLine(text); }

void CMainFrame::ShowPaneText(const QString& text) { pane_->setText(text); }

void CMainFrame::UpdateAllEditors() {
  for (const auto& d : documents_) d->doc->ApplySettings(editor_, colours_);
}

void CMainFrame::HideDebugBars() {
  debugger_->hide();
  taskBar_->hide();
}

void CMainFrame::ShowDebugBars(int mode) {
  if (mode == 2) {
    HideDebugBars();
    return;
  }
  // Modes other than 2 and 3 leave both bars as they are.
  if (mode != 3) return;
  debugger_->setVisible(DebugBarShown(kDebuggerBarState));
  taskBar_->setVisible(DebugBarShown(kTaskBarState));
}

void CMainFrame::ApplyHideUI(CHideUI& hide) {
  QList<QAction*> menus = menuBar()->actions();
  std::vector<std::string> titles;
  for (QAction* a : menus) titles.push_back(a->text().toStdString());
  // Positions count in the list copied above, not in the shrinking menu bar. If 1 and 2 are to go,
  // taking out 1 does not change which menu 2 means.
  for (int position : hide.MenusToRemove(titles)) menuBar()->removeAction(menus[position]);
}

void CMainFrame::ShowTextColors() {
  CTextColorDlg dialog(this, colours_, [this](const TextColors& c) { SetTextColors(c); });
  dialog.exec();
}

void CMainFrame::SetEditorSettings(const EditorSettings& settings) {
  // Takes effect in the open documents at once, but is written to the profile only by SaveLayout
  // when the frame closes.
  editor_ = settings;
  UpdateAllEditors();
}

void CMainFrame::SetTextColors(const TextColors& colours) {
  colours_ = colours;
  UpdateAllEditors();
}

ProgramDocument* CMainFrame::AddWindow(std::unique_ptr<ProgramDocument> doc, DocType type) {
  if (!doc) return nullptr;
  doc->ApplySettings(editor_, colours_);
  // The MDI window becomes the view's Qt parent although the document still owns the view, which
  // is why DetachView must run before the window is deleted.
  QMdiSubWindow* window = mdi_->addSubWindow(doc->view());
  std::string path = doc->path();
  window->setWindowTitle(path.empty() ? QString("Untitled")
                                      : QString::fromStdString(path).section('/', -1));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
  // Recorded before the window is shown: showing activates it, and the activation handler finds
  // the document through documents_. The path was read above because doc is empty after the move.
  documents_.push_back(std::make_unique<Document>(Document{std::move(doc), type, window}));
  // The view's own hint is a few lines; also the place a maximised one
  // comes back to.
  PlaceInArea(window, AreaPane::Document);
  if (Profile::GetInt(kChildWindow, kStartMaximized, 1) != 0) window->showMaximized();
  else window->show();
  // Installed after the first show, so the state change of opening is not stored as the user's
  // choice.
  window->installEventFilter(this);
  UpdateTitle();
  return documents_.back()->doc.get();
}

ProgramDocument* CMainFrame::OpenDocument(const std::string& path, DocType type) {
  // One document per file: a second window would keep its own edits.
  if (ProgramDocument* open = FindFile(path)) {
    Activate(open);
    return open;
  }
  return AddWindow(Editors().Open(path, type), type);
}

ProgramDocument* CMainFrame::FindFile(const std::string& path) const {
  for (const auto& d : documents_)
    if (SameFile(d->doc->path(), path)) return d->doc.get();
  return nullptr;
}

ProgramDocument* CMainFrame::NewDocument(DocType type, const std::string& path) {
  ProgramDocument* doc = AddWindow(Editors().Create(type), type);
  // With a path the new document is written there at once, and the title that AddWindow set before
  // the save has to be refreshed.
  if (doc && !path.empty()) {
    doc->Save(path);
    RefreshDocumentTitles();
  }
  return doc;
}

ProgramDocument* CMainFrame::FindDocument(DocType type, const std::string& file) const {
  const bool bareName = file.find('/') == std::string::npos;
  for (const auto& d : documents_) {
    if (d->type != type) continue;
    const std::string path = d->doc->path();
    // Entries are in opening order, so with /a/main.cpp and /b/main.cpp open as the same type,
    // "Main.cpp" finds whichever was opened first.
    if (bareName ? plat::IEquals(plat::BaseName(path), file) : SameFile(path, file)) return d->doc.get();
  }
  return nullptr;
}

void CMainFrame::Activate(ProgramDocument* document) {
  for (const auto& d : documents_)
    if (d->doc.get() == document) {
      // showNormal is kept for minimised windows because it would also shrink a maximised one;
      // show leaves the state alone.
      if (d->window->isMinimized()) d->window->showNormal();
      else d->window->show();
      mdi_->setActiveSubWindow(d->window);
      // The keys go to it too, wherever they went before (the Output window).
      d->doc->view()->setFocus();
    }
}

std::vector<ProgramDocument*> CMainFrame::documents() const {
  std::vector<ProgramDocument*> out;
  // The pointers are borrowed and go stale when a document closes, so a caller that lets events
  // run must look again before using one.
  for (const auto& d : documents_) out.push_back(d->doc.get());
  return out;
}

void CMainFrame::CloseAllDocuments() {
  for (const auto& d : documents_) {
    // Nothing is asked here, so unsaved edits are lost unless SaveAllModified ran first. The view
    // is handed back before the window is deleted, and the documents go only afterwards, in
    // clear().
    d->window->removeEventFilter(this);
    DetachView(d->window);
    delete d->window;
  }
  documents_.clear();
  pane_->clear();
  UpdateTitle();
}

void CMainFrame::PlaceWindow(QWidget* window, bool closes, AreaPane pane) {
  QMdiSubWindow* sub = mdi_->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose, closes);
  // The owner may delete the window itself: its frame goes with it.
  connect(window, &QObject::destroyed, sub, &QObject::deleteLater);
  PlaceInArea(sub, pane);
  sub->show();
  // Showing the frame does not show a child that was explicitly hidden before, so the window is
  // shown as well.
  window->show();
}

void CMainFrame::PlaceInArea(QMdiSubWindow* window, AreaPane pane) {
  // Before the first show the area is not laid out: a share of the frame.
  const QSize area = mdi_->isVisible() ? mdi_->viewport()->size() : size() * 3 / 4;
  // A maximised window counts at the place it comes back to, so that
  // windows opened maximised do not all come back on top of each other.
  std::vector<Corner> shown;
  for (QMdiSubWindow* other : mdi_->subWindowList()) {
    // Hidden and minimised windows cover no place worth avoiding, and the new window must not be
    // counted against itself.
    if (other == window || !other->isVisible() || other->isMinimized()) continue;
    const QPoint at = other->isMaximized() ? other->property(kPlacedAt).toPoint() : other->pos();
    shown.push_back({at.x(), at.y()});
  }
  const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  const Rect r = PlaceInPane(pane, area.width(), area.height(), step, shown);
  // A window that needs more than its share (the watch's buttons) takes it,
  // moved back inside the area where it then reaches past an edge.
  const QRect place = qtwindows::FitInside(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                                           window->minimumSizeHint().boundedTo(area), QRect(QPoint(), area));
  // Placed here, the area's own placement (which may put it partly outside)
  // leaves it where it is.
  window->setGeometry(place);
  // Read back above for maximised windows, whose pos() is the area's corner and not the place they
  // return to.
  window->setProperty(kPlacedAt, place.topLeft());
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Whichever document window changed state last decides how AddWindow opens the next one.
  if (event->type() == QEvent::WindowStateChange)
    for (const auto& d : documents_)
      if (d->window == watched) Profile::WriteInt(kChildWindow, kStartMaximized, d->window->isMaximized() ? 1 : 0);
  if (event->type() == QEvent::Close) {
    for (const auto& d : documents_)
      if (d->window == watched && !SaveModified(*d->doc)) {
        // A cancelled save keeps the window: returning true stops the event before the window sees
        // it.
        event->ignore();
        return true;
      }
    for (auto it = documents_.begin(); it != documents_.end(); ++it)
      if ((*it)->window == watched) {
        pane_->clear();  // the closing view's position
        // The view must be out before the entry is erased, since erasing destroys the document and
        // leaves the iterator invalid. The event then goes on, and the window deletes itself as it
        // closes.
        DetachView((*it)->window);
        documents_.erase(it);
        break;
      }
    UpdateTitle();
  }
  return QMainWindow::eventFilter(watched, event);
}

// Queued: the activation may come from a box of the check itself.
void CMainFrame::QueueDiskCheck() {
  QMetaObject::invokeMethod(this, &CMainFrame::CheckFilesOnDisk, Qt::QueuedConnection);
}

void CMainFrame::changeEvent(QEvent* event) {
  // The main window activated: from another program, or back from a dialog.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) QueueDiskCheck();
  QMainWindow::changeEvent(event);
}

void CMainFrame::CheckFilesOnDisk() {
  // A question's own event loop can deliver another queued check; it is dropped, not put off, so
  // that questions do not stack up.
  if (checkingDisk_) return;
  checkingDisk_ = true;
  // While a question is up other events run: a document that went
  // meanwhile is not asked about.
  for (ProgramDocument* doc : documents()) {
    const std::vector<ProgramDocument*> open = documents();
    // The pointer is only compared until it is found in the fresh list, so the order of the two
    // conditions matters. A false CheckDisk closes the document.
    if (std::find(open.begin(), open.end(), doc) != open.end() && !doc->CheckDisk()) CloseDocument(doc);
  }
  checkingDisk_ = false;
  RefreshDocumentTitles();
  UpdateCommands();
}

bool CMainFrame::GoToError(const QString& line, const std::string& directory) {
  // The finder's ids need to last only for this one call.
  Finder finder(*this);
  return GoToErrorLine(line.toStdString(), directory, finder);
}

void CMainFrame::SaveLayout() {
  colours_.Save();
  // A maximised or minimised window reports its present geometry, so the size it returns to is
  // stored instead. A minimised window is stored as normal and does not start minimised.
  QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  placement_.showCmd = isMaximized() ? kShowMaximized : kShowNormal;
  placement_.normal = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  placement_.Save();
  editor_.Save();
  outputSize_.cx = output_->width();
  outputSize_.cy = output_->height();
  // Must run while the frame is still on screen: isVisible() is false for a child of a hidden
  // window, and both bars would be stored as hidden.
  outputSize_.visible = output_->isVisible() ? kBarVisible : kBarHidden;
  outputSize_.Save();
  projectSize_.cx = project_->width();
  projectSize_.cy = project_->height();
  projectSize_.visible = project_->isVisible() ? kBarVisible : kBarHidden;
  projectSize_.Save();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A cancelled save prompt ends the matter before queryClose is asked. Without a queryClose the
  // window is free to close.
  if (!SaveAllModified() || (queryClose && !queryClose())) {
    event->ignore();
    return;
  }
  SaveLayout();
  // Stopped only once the close is certain, so a refusal above leaves the debugging session
  // running.
  if (DebuggerClient* debugger = Debugger()) debugger->DebugStop();
  QMainWindow::closeEvent(event);
}

}  // namespace wb
