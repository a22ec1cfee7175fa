// Test fixtures of the debugger: a project folder with its own Windows and
// runtime folders, QEL.INI naming a debug library, compiled programs, a
// recording KDM sink and doubles of the workbench shell and the options.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "debugger/debug_manager.h"
#include "debugger/kdm_reader.h"
#include "debugwire/kdm.h"

namespace dbgtest {

// A project folder; the process's environment points the Windows and runtime
// folders into it, and its current folder is restored when it goes.
class Project {
 public:
  Project();
  ~Project();
  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path Win() const { return dir_ / "win"; }
  void WriteQelIni(const std::string& text) const;
  // QEL.INI [DLLs] Debug = the library's path.
  void UseDebugLibrary(const std::string& path) const;
  // Writes name.ks and compiles it with symbols and line marks; the .kx path.
  std::string Compile(const std::string& name, const std::string& source) const;

 private:
  std::filesystem::path dir_, cwd_;
};

// The messages a reader delivered, waited for from the test's thread.
class RecordingSink : public KdmSink {
 public:
  void Deliver(KdmMessage message) override;
  void Failed(std::string text) override;
  // The first message not yet taken that matches, waiting up to 'wait';
  // the messages before it are taken too.
  std::optional<KdmMessage> Next(const std::function<bool(const KdmMessage&)>& match,
                                 std::chrono::milliseconds wait = std::chrono::seconds(20));
  std::optional<kdm::StopRecord> NextStop();
  std::optional<kdm::TaskList> NextTaskList(const std::function<bool(const kdm::TaskList&)>& match);
  std::optional<kdm::DebugEvent> NextEvent();
  std::vector<std::string> Failures();

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<KdmMessage> messages_;
  std::vector<std::string> failures_;
};

class ShellDouble : public DebugShell {
 public:
  explicit ShellDouble(const dbgtest::Project& p) : project_(p) {}
  DebugProject Project() override { return {project_.Dir().string(), "app.pym"}; }
  void SetWaitCursor(bool) override {}
  void ClearTaskLists() override { ++cleared; }
  bool OpenTasksWindow() override {
    ++tasksWindows;
    return canOpenTasks;
  }
  void CloseDebugWindows() override { ++closed; }
  void HideWatchWindow() override {}
  void HideDebugBars() override {}
  void FatalErrorExit(const std::string& text) override { fatal.push_back(text); }
  KdmSink& MessageSink() override { return sink; }

  RecordingSink sink;
  int cleared = 0, tasksWindows = 0, closed = 0;
  bool canOpenTasks = true;
  std::vector<std::string> fatal;

 private:
  const dbgtest::Project& project_;
};

// Stored option values by name; the others are absent.
class OptionsDouble : public DebugOptionSource {
 public:
  std::int32_t Read(const char* name, std::int32_t def) override {
    auto at = values.find(name);
    return at == values.end() ? def : at->second;
  }
  std::map<std::string, std::int32_t> values;
};

std::string BuiltPath(const std::string& relative);  // under the build folder
std::string Env(const char* name);
std::string Narrow(const std::u16string& s);

}  // namespace dbgtest
