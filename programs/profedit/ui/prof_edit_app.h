// The profile editor's main frame: the MDI area of the profile and text
// windows, the menus and status bar, start-up, and the profile commands
// that run the configurator.
#pragma once
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_frame.h"
#include "profile_files.h"
#include "profile_runs.h"

class QAction;
class QMenu;

namespace profedit {

// Command ids of the menus.
enum Command : int {
  kCmdOpenProfile = 57601,
  kCmdRefresh = 32784,
  kCmdSave = 57603,
  kCmdImport = 32786,
  kCmdExport = 32787,
  kCmdRecreate = 32788,
  kCmdExit = 57665,
  kCmdUndo = 57643,
  kCmdCut = 57635,
  kCmdCopy = 57634,
  kCmdPaste = 57637,
  kCmdFind = 57636,
  kCmdFindAgain = 32789,
  kCmdReplace = 57641,
  kCmdEditMultipleIds = 32790,
  kCmdNewWindow = 57648,
  kCmdArrangeIcons = 57649,
  kCmdCascade = 57650,
  kCmdTile = 57651,
  kCmdNextPane = 57680,
  kCmdPrevPane = 57681,
  kCmdHelp = 57666,
  kCmdAbout = 57664,
};

class CProfEditApp : public QMainWindow, public CProfileHost {
 public:
  // programDir: the folder of the installation's programs (the
  // configurator's); empty: this program's own folder.
  explicit CProfEditApp(std::string programDir = {});
  ~CProfEditApp() override;

  // Start-up: the profile listed and shown, or the offer to create one.
  bool InitInstance();

  // The window of a file: found again by its full path, or opened.
  CChildFrame* ShowWindowFile(WindowKind kind, bool reload, bool readOnly);
  CChildFrame* FindWindow(WindowKind kind) const;
  CChildFrame* ActiveFrame() const;
  CProfEditView* ActiveProfileView() const;
  QAction* Action(int command) const;
  void UpdateCommands();

  // The commands.
  bool OpenProfile();
  bool RecreateProfile(bool confirm);
  bool OnFileRefresh();
  bool SaveProfile();
  bool OnFileExport();
  bool OnImport();
  int OnEditMultipleIds();
  // Another window on the active window's document.
  void OnWindowNew();
  void ArrangeIcons();
  // Before Refresh, Export and closing: false stops the command.
  bool SaveModified();

  CProfileRuns& Runs() { return m_runs; }

  // CProfileHost
  void ShowProgress(CConfiguratorRun& run) override;
  void ShowErrorLogs() override;
  void ReloadOpenWindows() override;
  void ShowProfileWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void BuildMenus(bool profileActive);
  void CreateStatusBar();
  void UpdateStatus();
  QAction* AddAction(int command, const char* text, const QKeySequence& keys, std::function<void()> run,
                     const char* prompt = nullptr);
  std::string FullPath(const char* file) const;
  // After a file dialog: the dialog folder taken, the working folder restored.
  void AfterFileDialog(const std::string& chosen);
  void OnSubWindowActivated();
  CChildFrame* AddFrame(const CDocTemplate& docTemplate, std::shared_ptr<CVelimTextDoc> doc, int command);
  // The windows of 'doc' in the area's order, 'leaving' left out.
  std::vector<CChildFrame*> FramesOf(const CVelimTextDoc* doc, const CChildFrame* leaving = nullptr) const;
  void RetitleFrames(const CVelimTextDoc* doc, const CChildFrame* leaving = nullptr);
  bool CanCloseFrame(CChildFrame* frame);

  std::string m_initialDir;
  std::string m_dialogDir;
  CProfileRuns m_runs;
  QMdiArea* m_area;
  std::map<int, QAction*> m_actions;
  std::map<WindowKind, QAction*> m_viewActions;
  bool m_profileMenus = true;
  QLabel* m_caretPane = nullptr;
  QLabel* m_readOnlyPane = nullptr;
  QLabel* m_modifiedPane = nullptr;
  QLabel* m_overwritePane = nullptr;
};

}  // namespace profedit
