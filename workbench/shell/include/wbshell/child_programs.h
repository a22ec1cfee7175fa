// The programs the shell starts from the installation's bin folder, always
// argv-style: the simulated telephone (one at a time), the line
// configuration program and the runtime settings editor.
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace wb {

class PhoneLauncher {
 public:
  explicit PhoneLauncher(std::string program) : program_(std::move(program)) {}
  // Ends the phone started here, when it still runs.
  ~PhoneLauncher();
  PhoneLauncher(const PhoneLauncher&) = delete;
  PhoneLauncher& operator=(const PhoneLauncher&) = delete;

  // Starts the phone unless one runs (its window exists, or the one started
  // here has not ended); a failure shows "Error starting Simulated Phone".
  // True when a phone runs afterwards.
  bool Launch();
  // The process started here, while it runs (null otherwise; an ended one
  // is reaped here).
  HANDLE running();

 private:
  std::string program_;
  HANDLE process_ = nullptr;
};

// Starts the line configuration program on the project's database, without
// waiting: the handle is the caller's to close once the program has ended.
// Null, after the workbench message with the system's reason, on failure.
HANDLE StartLineConfig(const std::string& program, const std::string& databasePath);

// Starts the settings editor on the project's settings file; the handle is
// the caller's to wait on and close. Null, after the message, on failure.
HANDLE StartSettingsEditor(const std::string& program, const std::string& settingsPath);

// "The program %s failed to start. %s" with the program's name and the
// last error's text.
std::string StartFailureText(const std::string& name);

}  // namespace wb
