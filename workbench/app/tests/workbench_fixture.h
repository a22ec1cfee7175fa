// A workbench test's world: its own Windows folder (settings, registry,
// QEL.INI), an installation key, a folder for projects, and a recording
// program editor in place of the real one.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "qeltest/gui.h"
#include "shell_services.h"
#include "workbench_app.h"

class ProgramEditView;
class QMdiSubWindow;

namespace wbtest {

// What the shell asked of the editor.
struct EditorCall {
  std::string path;
  int line;
};

class RecordingEditors : public wb::ProgramEditors {
 public:
  explicit RecordingEditors(std::shared_ptr<std::vector<EditorCall>> calls) : calls_(std::move(calls)) {}
  std::unique_ptr<wb::ProgramDocument> Open(const std::string& path, wb::DocType type) override;
  std::unique_ptr<wb::ProgramDocument> Create(wb::DocType type) override;

 private:
  std::shared_ptr<std::vector<EditorCall>> calls_;
};

class WorkbenchTest : public qeltest::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  // A saved project "<name>.gkp" in the folder with the given entries.
  std::string MakeProject(const std::string& name, const std::vector<std::string>& entries);
  // Starts the workbench; the welcome dialog, when it comes, is cancelled.
  wb::CWorkbenchApp& Start(const std::vector<std::string>& args = {});
  // Closes the main window (storing its layout) and forgets the application.
  void Stop();
  // A runtime folder of the test's own (QEL_RUNDIR), the user's alone.
  void UseOwnRunFolder();
  // Opens the file in the running workbench: its editor window, null when it
  // did not open in the real editor.
  ProgramEditView* Open(const std::string& name);
  static QMdiSubWindow* Window(QWidget* view);
  // The texts of the boxes raised, in order.
  std::vector<QString> BoxTexts() const;

  std::string dir_;
  std::shared_ptr<std::vector<EditorCall>> editorCalls_ = std::make_shared<std::vector<EditorCall>>();
  std::unique_ptr<wb::CWorkbenchApp> app_;
  bool welcomeShown_ = false;
};

}  // namespace wbtest
