/*
 * Supplies the commands of a document's own menus as three static lists, for files, printing and
 * editing, and finds one command's entry across them. The lists keep menu order, and an entry of
 * zero with a null text separates groups, so code that walks them must check the text before using
 * it.
 */
#include "wbshell/document_commands.h"

namespace wb {

const std::vector<DocumentCommandDef>& FileDocumentCommands() {
  static const std::vector<DocumentCommandDef> kCommands = {
      {kCmdSave, "&Save\tCtrl+S"},
      {kCmdSaveAs, "Save &As..."},
  };
  return kCommands;
}

const std::vector<DocumentCommandDef>& PrintCommands() {
  static const std::vector<DocumentCommandDef> kCommands = {
      {kCmdPrint, "&Print...\tCtrl+P"},
      {kCmdPrintPreview, "Print Pre&view"},
      {kCmdPrintSetup, "P&rint Setup..."},
  };
  return kCommands;
}

const std::vector<DocumentCommandDef>& EditCommands() {
  static const std::vector<DocumentCommandDef> kCommands = {
      {kCmdUndo, "&Undo\tCtrl+Z"},
      {kCmdRedo, "&Redo\tCtrl+Y"},
      {0, nullptr},
      {kCmdCut, "Cu&t\tCtrl+X"},
      {kCmdCopy, "&Copy\tCtrl+C"},
      {kCmdPaste, "&Paste\tCtrl+V"},
      {kCmdDelete, "&Delete\tDelete"},
      {kCmdSelectAll, "Select &All\tCtrl+A"},
      {0, nullptr},
      {kCmdFind, "&Find...\tCtrl+F"},
      {kCmdFindAgain, "Find &Again\tF3"},
      {kCmdReplace, "&Replace...\tCrtl+H"},
  };
  return kCommands;
}

const DocumentCommandDef* FindDocumentCommand(int command) {
  // The lists are searched in this order and the first match wins. Testing the text keeps a search
  // for command 0 from returning a separator. The pointer stays valid because the lists are
  // static.
  for (const auto* list : {&FileDocumentCommands(), &PrintCommands(), &EditCommands()})
    for (const DocumentCommandDef& def : *list)
      if (def.command == command && def.text) return &def;
  return nullptr;
}

}  // namespace wb
