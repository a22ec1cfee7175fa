// The authoring loop on an installed tree, as a new user meets it: the
// workbench's main window and program editor with the installation's own
// programs (compiler, runtime, debugger server, simulated telephone), an
// empty Windows directory and no registry key written by hand.
//
// The phone is always the one the run's line starts. Where a test rings it,
// the user's own phonesim.ini names a scripted phone (phonesim reading its
// commands from a named pipe, through fifo_stdin) that the test drives as the
// run reaches each step: a ring goes out once QEL.log shows the program
// waiting for the call.
#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "build_controller.h"
#include "installation/installation_values.h"
#include "program_services.h"
#include "qeltest/gui.h"
#include "workbench_app.h"

namespace wbtest {

class InstalledWorkbench : public qeltest::GuiTest {
 protected:
  static constexpr int kStepMs = 60000;

  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Installed(const std::string& name) const { return prefix_ + "/" + name; }
  std::string Project(const std::string& name) const { return Path("projects/" + name); }
  // The project's QEL.log as text.
  std::string Log() const;
  std::string Output() const;
  std::string Boxes() const;
  bool Wait(const std::function<bool()>& done, const char* what) { return qeltest::wait_for(done, what, kStepMs); }

  // Starts the installed workbench; the welcome dialog is cancelled.
  void StartWorkbench();
  wb::CBuildController& Build() { return *app_->build(); }
  bool WaitIdle(const char* what);
  // File, New: a project in projects/, or a program added to the project;
  // 'help' presses the dialog's Help first.
  void New(const char* type, const std::string& name, bool help = false);
  // A new program of the project with the given declarations and body.
  void NewProgram(const std::string& name, const std::string& declarations, const std::string& body);

  // The user's phonesim.ini: its [Program] ExePath, or the scripted phone.
  void NamePhone(const std::string& exePath);
  void NameScriptedPhone();
  // How often the builtins' trace shows 'program' waiting for a call.
  int CallWaits(const std::string& program) const;
  // Sends the scripted phone a call once 'program' has waited for a call
  // 'nth' times: a ring with the caller's and the dialled number once the
  // phone knows the run's line (again while the line refuses it), 42# once
  // it is answered, and the hang-up it waits for.
  bool Call(const std::string& program, int nth, const std::string& dnis = "800");
  bool TellPhone(const std::string& commands);
  // The answers in QEL.log; the rings the line refused, in the runtime's output.
  int Answers() const;
  int Refusals() const;
  // The scripted phone's process, once it has started.
  pid_t ScriptedPhone() const;

  // The running processes of the installed program 'name' whose parent is
  // 'parent'.
  std::vector<pid_t> Children(pid_t parent, const std::string& name) const;
  // Gone, or a zombie: it has closed what it held.
  static bool Ended(pid_t pid);

  std::string prefix_, dir_;
  int phoneInput_ = -1;
  std::vector<qelinstall::HelpTarget> helpPages_;
  std::unique_ptr<wb::CWorkbenchApp> app_;
  std::unique_ptr<wb::CProgramServices> services_;
};

}  // namespace wbtest
