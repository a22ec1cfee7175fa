/*
 * Finds the runtime's log in a project folder and opens it in place of the windows that already
 * show it.
 */
#include "runtime_log.h"

#include "main_frame.h"
#include "platform/path.h"

namespace wb {

std::string RuntimeLogPath(const std::string& projectDir) {
  return plat::ResolvePath(plat::JoinPath(projectDir, "QEL.log"));
}

void ShowRuntimeLog(CMainFrame& frame, const std::string& projectDir) {
  const std::string path = RuntimeLogPath(projectDir);
  if (path.empty()) return;
  // A window that refuses to close ends the whole command, and the log is not opened again.
  for (ProgramDocument* shown : frame.documents())
    if (shown->path() == path && !frame.CloseDocument(shown)) return;
  frame.OpenDocument(path, DocType::Function);
}

}  // namespace wb
