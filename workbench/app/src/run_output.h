// What a debugging run writes to its standard output and error (the
// debugger server, the runtime in it, the phone its line starts): a log file
// in the project's folder whose lines reach the Output window as they come,
// so that a failure of the run is seen in the workbench, not on a terminal.
// At the run's end the error lines of the runtime's own log follow them.
#pragma once
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "wbbuild/log_tail.h"

namespace wb {

class CRunOutput : public QObject {
 public:
  explicit CRunOutput(std::function<void(const std::string&)> addLine);

  // Follows the output that the run about to start writes to 'path'; its
  // runtime logs to 'runtimeLog'.
  void Follow(const std::string& path, const std::string& runtimeLog);
  // The run has ended: its last lines and the runtime's error lines; an
  // output file that held nothing is removed.
  void Finish();

 private:
  void Show(bool ended);

  std::function<void(const std::string&)> addLine_;
  std::unique_ptr<LogTail> tail_;
  std::string runtimeLog_;
  QTimer poll_;
};

}  // namespace wb
