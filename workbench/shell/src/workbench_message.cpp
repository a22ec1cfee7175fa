/*
 * Shows a message through a replaceable hook, or in a plain message box while none is set.
 */
#include "wbshell/workbench_message.h"

#include "platform/debug.h"

namespace wb {
namespace {

WorkbenchMessageShower& Shower() {
  static WorkbenchMessageShower shower;
  return shower;
}

}  // namespace

WorkbenchMessageShower SetWorkbenchMessageShower(WorkbenchMessageShower shower) {
  // After the swap the parameter holds the former hook, which the caller can put back later.
  std::swap(Shower(), shower);
  return shower;
}

void ShowWorkbenchMessage(const std::string& text, unsigned style, int helpTopic) {
  if (Shower()) {
    Shower()(text, style, helpTopic);
    return;
  }
  MessageBox(0, text.c_str(), "workbench Message", MB_OK | style);
}

}  // namespace wb
