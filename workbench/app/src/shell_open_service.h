// The running workbench's side of "one workbench per user and display": it
// serves the display's pipe on the windows' loop and opens the files a
// second start hands over once no dialog is up, then brings the main
// window to the front.
#pragma once
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wbshell/shell_open.h"

namespace wb {

class CShellOpenService : public QObject {
 public:
  // 'open' opens or activates one file; 'front' brings the main window up.
  CShellOpenService(std::function<void(const std::string&)> open, std::function<void()> front,
                    QObject* parent = nullptr);
  ~CShellOpenService() override;

  // The display this program's windows are on.
  static std::string Display();
  // Served, Taken (another workbench serves the display) or Failed (this
  // one then runs on its own).
  ShellOpenServer::Claim Serve();

 private:
  void OnReadable();
  void ArmIdleTimer();
  void OpenHanded();

  std::function<void(const std::string&)> open_;
  std::function<void()> front_;
  ShellOpenServer server_;
  QTimer idle_;
  QTimer retry_;
  std::vector<std::string> handed_;
  bool frontWanted_ = false;
};

}  // namespace wb
