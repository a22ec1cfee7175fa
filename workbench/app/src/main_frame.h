// The workbench's main window: menus and tool bars built from the shell's
// command table, the status bar, the Output and Project windows as docking
// windows and the document windows in an MDI area. It keeps the editor
// settings and text colours every editor reads and stores the layout when
// it closes. Commands it does not handle itself go to the application.
#pragma once
#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>

#include "shell_services.h"
#include "wbshell/commands.h"
#include "wbshell/error_line.h"
#include "wbshell/frame_settings.h"
#include "wbshell/text_colors.h"
#include "wbshell/window_layout.h"

class QLabel;
class QMdiArea;
class QMenu;
class QMdiSubWindow;
class QToolBar;

namespace wb {

class CHideUI;
class COutputBar;
class CPrintCommands;
class CProjectBar;
class CTaskListFrame;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  CMainFrame();
  ~CMainFrame() override;

  // The application's share: its commands, the state they depend on, and
  // the project's title for the window's.
  std::function<void(int command)> onCommand;
  std::function<ShellState()> shellState;
  // Asked before the window closes, after the documents' save prompts; false
  // keeps it open.
  std::function<bool()> queryClose;

  // Start-up show command from the stored placement.
  int startShowCommand() const { return placement_.showCmd; }
  void ShowStored();

  COutputBar* outputBar() const { return output_; }
  CProjectBar* projectBar() const { return project_; }
  QToolBar* debuggerBar() const { return debugger_; }
  QToolBar* taskBar() const { return taskBar_; }
  // The debugger's task list, its Current Task bar and commands.
  CTaskListFrame* taskList() const { return taskList_; }
  QAction* action(int command) const;

  void ShowOutputBar();
  void AddOutputLine(const QString& text);
  void ShowPaneText(const QString& text);
  void UpdateAllEditors();
  void HideDebugBars();
  // 2 hides both debugger bars; 3 shows each as its stored state says.
  void ShowDebugBars(int mode);
  void UpdateCommands();
  // The document commands and the status bar's panes, for the active window.
  void UpdateDocumentCommands();
  void UpdateTitle();
  // Takes the hidden top-level menus out of the menu bar.
  void ApplyHideUI(CHideUI& hide);
  void ShowTextColors();

  const EditorSettings& editorSettings() const { return editor_; }
  void SetEditorSettings(const EditorSettings& settings);
  const TextColors& textColors() const { return colours_; }
  void SetTextColors(const TextColors& colours);

  // Program documents in their windows. A file already open is not opened
  // again: its window becomes the active one.
  ProgramDocument* OpenDocument(const std::string& path, DocType type);
  // The open document of that file, however it was named; null when none is.
  ProgramDocument* FindFile(const std::string& path) const;
  ProgramDocument* NewDocument(DocType type, const std::string& path);
  // The open document of the type that is 'file': the same file for a path,
  // the document of that file name (any case) for a bare name.
  ProgramDocument* FindDocument(DocType type, const std::string& file) const;
  void Activate(ProgramDocument* document);
  std::vector<ProgramDocument*> documents() const;
  void CloseAllDocuments();
  // Closes the document's window as its close button does; false when it stays.
  bool CloseDocument(ProgramDocument* document);
  // The save prompt of every modified document; false when one was cancelled.
  bool SaveAllModified();
  // The windows' titles after a document took another name.
  void RefreshDocumentTitles();
  ProgramDocument* ActiveDocument() const;
  CPrintCommands& printing() { return *print_; }
  // Another window (the debugger's) in the document area, in its pane;
  // 'closes' lets its frame's close button delete it, else the button only
  // hides it.
  void PlaceWindow(QWidget* window, bool closes, AreaPane pane);
  // Follows an "Error:" line of the Output window; 'directory' is the
  // project's, empty without one.
  bool GoToError(const QString& line, const std::string& directory);
  // Each document whose file another program changed or removed is put to
  // the user; the workbench does it each time it is activated.
  void CheckFilesOnDisk();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Document;
  class Finder;

  void CreateMenus();
  void AddTaskCommands(QMenu* menu);
  void CreateBars();
  void CreateStatusBar();
  void Dispatch(int command);
  void RunDocumentCommand(int command);
  // A command the active program window answers itself; false for others.
  bool RunWindowCommand(int command);
  void ToggleBar(QWidget* bar);
  void SaveLayout();
  void QueueDiskCheck();
  ProgramDocument* AddWindow(std::unique_ptr<ProgramDocument> doc, DocType type);
  // A new window's place in the document area, whole inside it.
  void PlaceInArea(QMdiSubWindow* window, AreaPane pane);

  QMdiArea* mdi_;
  COutputBar* output_;
  CProjectBar* project_;
  QToolBar* standard_;
  QToolBar* debugger_;
  QToolBar* taskBar_;
  CTaskListFrame* taskList_ = nullptr;
  QLabel* pane_;
  QLabel* modified_;
  QLabel* overwrite_;
  std::map<int, QAction*> actions_;
  std::map<int, QAction*> documentActions_;
  std::unique_ptr<CPrintCommands> print_;
  QLabel* readOnly_;
  std::vector<std::unique_ptr<Document>> documents_;
  WindowPlacement placement_;
  BarSettings outputSize_{"OutputBarSize"};
  BarSettings projectSize_{"ProgramSize"};
  EditorSettings editor_;
  TextColors colours_;
  bool checkingDisk_ = false;
};

}  // namespace wb
