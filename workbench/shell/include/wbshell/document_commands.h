// The commands of the active document window: saving, the Edit menu and
// printing. The main window shows them in its File and Edit menus; the
// document decides whether each is enabled and runs it.
#pragma once
#include <string>
#include <vector>

namespace wb {

enum DocumentCommand : int {
  kCmdSave = 57603,
  kCmdSaveAs = 57604,
  kCmdPrintSetup = 57606,
  kCmdPrint = 57607,
  kCmdPrintPreview = 57609,
  kCmdUndo = 57643,
  kCmdRedo = 57644,
  kCmdCut = 57635,
  kCmdCopy = 57634,
  kCmdPaste = 57637,
  kCmdDelete = 32771,
  kCmdSelectAll = 57642,
  kCmdFind = 57636,
  kCmdReplace = 57641,
  kCmdFindAgain = 44014,
};

struct DocumentCommandDef {
  int command;
  const char* text;  // menu text, "\t" before the key
};

// The File menu's document commands, in menu order, kCmdNone-free; the
// print group follows a separator.
const std::vector<DocumentCommandDef>& FileDocumentCommands();
const std::vector<DocumentCommandDef>& PrintCommands();
// The Edit menu: 0 entries are separators.
const std::vector<DocumentCommandDef>& EditCommands();
const DocumentCommandDef* FindDocumentCommand(int command);

}  // namespace wb
