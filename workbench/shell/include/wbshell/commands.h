// The shell's command table: every command's number and menu text, the
// menus that carry them, and whether a command is enabled and what it reads
// in the shell's present state. The windows build their menus from it and
// route every command through its number.
#pragma once
#include <string>
#include <vector>

namespace wb {

enum Command : int {
  kCmdNone = 0,
  kCmdNew = 57600,
  kCmdOpen = 57601,
  kCmdSaveProject = 44032,
  kCmdCloseProject = 44033,
  kCmdExit = 57665,
  kCmdCompileProject = 33001,
  kCmdRunProject = 33010,
  kCmdDebugProject = 33020,
  kCmdCompileApplication = 44053,
  kCmdRunApplication = 44054,
  kCmdDebugApplication = 44055,
  kCmdStopRunning = 44052,
  kCmdLaunchPhone = 44058,
  kCmdConfigureTrunks = 32877,
  kCmdRuntimeLog = 44051,
  kCmdOptions = 32862,
  kCmdAddFiles = 44047,
  kCmdQelSettings = 44059,
  kCmdStopDebugging = 44048,
  kCmdVariablesWindow = 32805,
  kCmdBreakpoints = 32868,
  kCmdLoadTask = 32802,
  kCmdAutoBreakpoints = 32831,
  kCmdRefreshTasks = 32863,
  kCmdStandardToolbar = 32813,
  kCmdDebuggerToolbar = 59392,
  kCmdTaskBar = 32850,
  kCmdProjectWindow = 44029,
  kCmdOutputWindow = 44030,
  kCmdTasksWindow = 32874,
  // The debugger's windows: its source windows and its Tasks tree.
  kCmdCloseAllSources = 32818,
  kCmdOpenSource = 32878,
  kCmdExpandTasksTree = 32785,
  kCmdExpandToTasks = 32803,
  kCmdCollapseTasksTree = 32786,
  kCmdTextColors = 32842,
  kCmdEditorOptions = 32873,
  kCmdDockingView = 157,
  kCmdHideBar = 161,
  kCmdCascade = 57650,
  kCmdTile = 57651,
  kCmdUserGuide = 32861,
  kCmdAbout = 57664,
  // The project tree's own commands.
  kCmdTreeAddApplication = 32965,
  kCmdTreeAddFile = 2086,
  kCmdTreeAddPlugin = 32966,
  kCmdTreeDelete = 32967,
  kCmdTreeCompile = 33004,
  kCmdTreeRun = 33013,
  kCmdTreeDebug = 33021,
};

// The default menu text of a command ("&New...\tCtrl+N"); empty for an
// unknown number.
std::string CommandText(int command);

struct MenuDef {
  const char* title;
  std::vector<int> commands;  // kCmdNone for separators
};
// The main window's menus, left to right.
const std::vector<MenuDef>& MainMenus();

// What the command states depend on.
struct ShellState {
  bool projectOpen = false;
  bool busy = false;       // a build or run is in progress
  bool debugging = false;
  bool runtimeLogExists = false;
  std::string projectTitle;
  std::string selectedTreeText;  // the label selected in the project tree
  bool tasksWindowShown = false, watchShown = false;  // the debugger's windows
  bool debugSourcesOpen = false, debugSourceSelected = false;
};

struct CommandState {
  bool enabled = true;
  std::string text;  // the menu text to show
};
// The state of a command the application decides on; the view commands'
// check marks are the frame's.
CommandState StateOf(int command, const ShellState& state);
// New, Open and Close Project: a debugging run ends first, if the user agrees.
bool StopsDebugging(int command);

}  // namespace wb
