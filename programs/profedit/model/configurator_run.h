// One run of the profile configurator: started argv-style from the
// installation's own program folder with its standard output and error in
// the progress file and no standard input, then waited for.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace profedit {

inline constexpr const char kConfiguratorName[] = "profcli";
// The exit status of a process that has not ended.
inline constexpr DWORD kStillActive = 259;

class CConfiguratorRun {
 public:
  CConfiguratorRun() = default;
  CConfiguratorRun(const CConfiguratorRun&) = delete;
  CConfiguratorRun& operator=(const CConfiguratorRun&) = delete;
  ~CConfiguratorRun();

  // Creates the progress file, deletes the old error log and starts the
  // program; a failure has been shown.
  bool Start(const std::string& programDir, const std::vector<std::string>& args);
  bool Running() const;
  // Waits for the end without a time limit; false when waiting failed.
  bool Wait();
  DWORD ExitCode() const { return m_exitCode; }

 private:
  HANDLE m_process = nullptr;
  DWORD m_exitCode = kStillActive;
  std::string m_programPath;
  std::string m_commandLine;  // "profcli -l" as the messages show it
};

// The progress file's lines past the first 'shown', without their line
// ends; 'shown' moves on by as many. Once the run has ended a last line
// without its line end counts too.
std::vector<std::string> ReadNewProgressLines(std::size_t& shown, bool ended);

}  // namespace profedit
