// The runtime's log in the project folder: the engine writes "QEL.log";
// the name is matched whatever its case.
#pragma once
#include <string>

namespace wb {

class CMainFrame;

// Empty when the folder holds no log.
std::string RuntimeLogPath(const std::string& projectDir);
// Opens the log in a program editor; the windows of the log shown before
// are closed first.
void ShowRuntimeLog(CMainFrame& frame, const std::string& projectDir);

}  // namespace wb
