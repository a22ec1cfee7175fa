/*
 * Holds the wording of the shell's commands, the layout of its main menus and the rules that
 * enable each command. StateOf is the meeting point: it starts from the fixed text, then uses the
 * ShellState it is handed to switch the command off or to put a project or program name in its
 * text. Nothing here keeps state beyond constant tables, so a caller must ask again after the
 * shell's state changes.
 */
#include "wbshell/commands.h"

#include <map>

#include "platform/text.h"

namespace wb {
namespace {

// The map is built on the first call and then shared. In each text "&" marks the mnemonic letter
// and the part after the tab is the shortcut shown beside it; the text only displays the shortcut.
const std::map<int, const char*>& Texts() {
  static const std::map<int, const char*> kTexts = {
      {kCmdNew, "&New...\tCtrl+N"},
      {kCmdOpen, "&Open...\tCtrl+O"},
      {kCmdSaveProject, "Sa&ve Project"},
      {kCmdCloseProject, "C&lose Project"},
      {kCmdExit, "E&xit"},
      {kCmdCompileProject, "&Compile Project\tCtrl+F5"},
      {kCmdRunProject, "&Run Project\tF5"},
      {kCmdDebugProject, "&Debug Project\tF6"},
      {kCmdCompileApplication, "C&ompile Application"},
      {kCmdRunApplication, "R&un Application"},
      {kCmdDebugApplication, "D&ebug Application"},
      {kCmdStopRunning, "&Stop Running"},
      {kCmdLaunchPhone, "&Launch Simulated Phone"},
      {kCmdConfigureTrunks, "&Configure Trunks..."},
      {kCmdRuntimeLog, "&Runtime Log"},
      {kCmdOptions, "&Options..."},
      {kCmdAddFiles, "&Add Files..."},
      {kCmdQelSettings, "QEL &Settings..."},
      {kCmdStopDebugging, "S&top Debugging"},
      {kCmdVariablesWindow, "&Variables Window..."},
      {kCmdBreakpoints, "&Breakpoints..."},
      {kCmdLoadTask, "&Load Task..."},
      {kCmdAutoBreakpoints, "&Auto Breakpoints..."},
      {kCmdRefreshTasks, "&Refresh Tasks"},
      {kCmdStandardToolbar, "&Standard Toolbar"},
      {kCmdDebuggerToolbar, "&Debugger Toolbar"},
      {kCmdTaskBar, "&Task Bar"},
      {kCmdProjectWindow, "&Project Window"},
      {kCmdOutputWindow, "&Output Window"},
      {kCmdTasksWindow, "Tas&ks Window"},
      {kCmdCloseAllSources, "Close All"},
      {kCmdOpenSource, "Open Source"},
      {kCmdExpandTasksTree, "&Expand Tasks Tree"},
      {kCmdExpandToTasks, "E&xpand to Tasks"},
      {kCmdCollapseTasksTree, "Co&llapse Tasks Tree"},
      {kCmdTextColors, "Te&xt Colors..."},
      {kCmdEditorOptions, "&Editor Options..."},
      {kCmdDockingView, "Docking &View"},
      {kCmdHideBar, "&Hide"},
      {kCmdCascade, "&Cascade"},
      {kCmdTile, "&Tile"},
      {kCmdUserGuide, "&QEL User's Guide"},
      {kCmdAbout, "&About workbench..."},
      {kCmdTreeAddApplication, "&Add Application..."},
      {kCmdTreeAddFile, "&Add File..."},
      {kCmdTreeAddPlugin, "&Add RLL..."},
      {kCmdTreeDelete, "De&lete"},
  };
  return kTexts;
}

// The common condition for changing, building or starting a project: one must be open, with
// nothing running and no debugging session.
bool Idle(const ShellState& s) { return s.projectOpen && !s.busy && !s.debugging; }

// "&Compile <title>\tCtrl + F5" and the like while a project is open.
std::string ProjectText(int command, const std::string& title) {
  // StateOf passes only the three project commands, so the default branch stands for Debug.
  // Another command sent here would be labelled as Debug too.
  switch (command) {
    case kCmdCompileProject: return "&Compile " + title + "\tCtrl + F5";
    case kCmdRunProject: return "&Run " + title + "\tF5";
    default: return "&Debug " + title + "\tF6";
  }
}

// Works like ProjectText for the selected program: the default branch is Debug, and StateOf
// appends the tree text after the trailing space.
std::string ApplicationPrefix(int command) {
  switch (command) {
    case kCmdCompileApplication: return "C&ompile ";
    case kCmdRunApplication: return "R&un ";
    default: return "D&ebug ";
  }
}

}  // namespace

// A command without an entry gives an empty string, so a caller can ask for one that has no text
// here, such as those of the document menus.
std::string CommandText(int command) {
  auto found = Texts().find(command);
  return found == Texts().end() ? std::string() : found->second;
}

// The order here is the order of the menus and their entries, and kCmdNone stands between groups
// of commands. It has no entry in Texts.
const std::vector<MenuDef>& MainMenus() {
  static const std::vector<MenuDef> kMenus = {
      {"&File", {kCmdNew, kCmdOpen, kCmdNone, kCmdSaveProject, kCmdCloseProject, kCmdNone,
                 kCmdExit}},
      {"&View", {kCmdStandardToolbar, kCmdDebuggerToolbar, kCmdTaskBar, kCmdTasksWindow, kCmdNone, kCmdProjectWindow, kCmdOutputWindow,
                 kCmdNone, kCmdTextColors, kCmdEditorOptions}},
      {"&Project", {kCmdAddFiles, kCmdOptions, kCmdNone, kCmdCompileProject, kCmdRunProject, kCmdDebugProject,
                    kCmdNone, kCmdCompileApplication, kCmdRunApplication, kCmdDebugApplication, kCmdStopRunning,
                    kCmdNone, kCmdConfigureTrunks, kCmdQelSettings, kCmdRuntimeLog, kCmdLaunchPhone}},
      {"&Debug", {kCmdStopDebugging, kCmdNone, kCmdVariablesWindow, kCmdBreakpoints, kCmdAutoBreakpoints,
                  kCmdLoadTask, kCmdRefreshTasks, kCmdNone, kCmdExpandTasksTree, kCmdExpandToTasks,
                  kCmdCollapseTasksTree, kCmdOpenSource, kCmdCloseAllSources}},
      {"&Window", {kCmdCascade, kCmdTile}},
      {"&Help", {kCmdUserGuide, kCmdNone, kCmdAbout}},
  };
  return kMenus;
}

// These three replace or close the open project, which a debugging session depends on.
bool StopsDebugging(int command) {
  return command == kCmdNew || command == kCmdOpen || command == kCmdCloseProject;
}

// Each command starts out enabled with its fixed text, and the switch only overrides what depends
// on the state. A new command that needs a condition must therefore get a case, or it stays
// enabled at all times.
CommandState StateOf(int command, const ShellState& s) {
  CommandState out{true, CommandText(command)};
  switch (command) {
    case kCmdCompileProject:
    case kCmdRunProject:
    case kCmdDebugProject:
      out.enabled = Idle(s);
      // The title appears whenever a project is open, even while the command is disabled. With the
      // title "Demo", Run reads "&Run Demo" and keeps its F5.
      if (s.projectOpen) out.text = ProjectText(command, s.projectTitle);
      break;
    case kCmdOptions:
    case kCmdSaveProject:
    case kCmdCloseProject:
    case kCmdConfigureTrunks:
    case kCmdAddFiles:
      out.enabled = Idle(s);
      break;
    case kCmdCompileApplication:
    case kCmdRunApplication:
    case kCmdDebugApplication:
      // The selected tree entry must name a program. Lower-casing lets "Main.KS" pass, and a
      // selection such as "util.fun" leaves the command off.
      out.enabled = Idle(s) && plat::Lower(s.selectedTreeText).find(".ks") != std::string::npos;
      // The name is added only when the command is enabled; otherwise the general wording, such as
      // "R&un Application", stays.
      if (out.enabled) out.text = ApplicationPrefix(command) + s.selectedTreeText;
      break;
    // Stopping is the reverse of the Idle commands: it needs a run in progress.
    case kCmdStopRunning: out.enabled = s.busy; break;
    case kCmdStopDebugging:
    case kCmdRefreshTasks:
    case kCmdTasksWindow:
    case kCmdExpandTasksTree:
    case kCmdExpandToTasks:
    case kCmdCollapseTasksTree: out.enabled = s.debugging; break;
    case kCmdCloseAllSources: out.enabled = s.debugSourcesOpen; break;
    case kCmdOpenSource: out.enabled = s.debugSourceSelected; break;
    // The log can be opened during a run or a debugging session, because only the project and the
    // log's existence are tested, not Idle.
    case kCmdRuntimeLog: out.enabled = s.projectOpen && s.runtimeLogExists; break;
    case kCmdQelSettings: out.enabled = s.projectOpen; break;
    // A program window's own: it answers while it is the active window.
    case kCmdEditorOptions: out.enabled = false; break;
    default: break;
  }
  return out;
}

}  // namespace wb
