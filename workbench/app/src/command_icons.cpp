/*
 * Looks up a command's picture in a fixed table and asks the application's style for the icon. The
 * table holds only the style's picture numbers, so it can be kept for the program's life, while
 * the icon is fetched afresh at each call and comes from the style then in use. QApplication must
 * exist before the first listed command is asked for.
 */
#include "command_icons.h"

#include <QApplication>
#include <QStyle>
#include <map>

#include "wbshell/commands.h"
#include "wbtasks/task_commands.h"

namespace wb {

QIcon CommandIcon(int command) {
  static const std::map<int, QStyle::StandardPixmap> kPictures = {
      {kCmdNew, QStyle::SP_FileIcon},
      {kCmdOpen, QStyle::SP_DialogOpenButton},
      {kCmdSaveProject, QStyle::SP_DialogSaveButton},
      {kCmdCompileProject, QStyle::SP_BrowserReload},
      {kCmdRunProject, QStyle::SP_MediaPlay},
      {kCmdDebugProject, QStyle::SP_MediaSeekForward},
      {kCmdStopRunning, QStyle::SP_MediaStop},
      {kCmdAbout, QStyle::SP_MessageBoxInformation},
      {kCmdStopDebugging, QStyle::SP_BrowserStop},
      {kCmdVariablesWindow, QStyle::SP_FileDialogDetailedView},
      {kCmdBreakpoints, QStyle::SP_DialogNoButton},
      {kCmdRefreshTasks, QStyle::SP_FileDialogListView},
      {kCmdPause, QStyle::SP_MediaPause},
      {kCmdResume, QStyle::SP_MediaPlay},
      {kCmdStepNext, QStyle::SP_ArrowDown},
      {kCmdStepInto, QStyle::SP_ArrowRight},
      {kCmdStepOut, QStyle::SP_ArrowLeft},
  };
  auto found = kPictures.find(command);
  return found == kPictures.end() ? QIcon() : QApplication::style()->standardIcon(found->second);
}

}  // namespace wb
