/*
 * Sets up the surroundings of a debugger run and lets a test wait for the run's messages. A
 * project makes a fresh folder, points the environment into it and tells the shared client which
 * server to start; programs are compiled in that folder. Messages and failures are queued under
 * one mutex, so they may arrive on another thread. The typed waits go through Next, which takes
 * messages in arrival order and drops those that do not match, so a test must ask for them in the
 * order they come.
 */
#include "debug_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "debugger/debug_client.h"
#include "platform/text.h"
#include "testing/tool_run.h"

namespace fs = std::filesystem;

namespace dbgtest {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string BuiltPath(const std::string& relative) { return Env("QEL_BUILD_DIR") + "/" + relative; }

std::string Narrow(const std::u16string& s) { return plat::U16ToUtf8(s); }

Project::Project() : dir_(qeltest::FreshDir("debugger")), cwd_(fs::current_path()) {
  fs::create_directory(Win());
  fs::create_directory(dir_ / "run");
  fs::permissions(dir_ / "run", fs::perms::owner_all);
  setenv("QEL_WINDIR", Win().c_str(), 1);
  setenv("QEL_RUNDIR", (dir_ / "run").c_str(), 1);
  DebugClient().SetServerProgram(BuiltPath("bin/debugsvr"));
}

// The server is released and the former current folder restored before the project folder is
// deleted. The error code keeps a failed delete from throwing out of the destructor.
Project::~Project() {
  DebugClient().Release();
  fs::current_path(cwd_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void Project::WriteQelIni(const std::string& text) const { qeltest::WriteFile(Win() / "QEL.INI", text); }

void Project::UseDebugLibrary(const std::string& path) const { WriteQelIni("[DLLs]\nDebug=" + path + "\n"); }

std::string Project::Compile(const std::string& name, const std::string& source) const {
  qeltest::WriteFile(dir_ / "app.pym", "[KLC]\nGenerateDebugSymbols=1\nGenerateLineMarks=1\n");
  qeltest::WriteFile(dir_ / (name + ".ks"), source);
  qeltest::ToolRun r = qeltest::RunTool("compiler", {name + ".ks", "app.pym"}, dir_,
                                        {.env = {"QEL_WINDIR=" + Win().string()}});
  // A failed compile is reported with the tool's output, but the path is returned all the same;
  // opening the file is left to the caller.
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  return (dir_ / (name + ".kx")).string();
}

void RecordingSink::Deliver(KdmMessage message) {
  std::lock_guard g(lock_);
  messages_.push_back(std::move(message));
  changed_.notify_all();
}

void RecordingSink::Failed(std::string text) {
  std::lock_guard g(lock_);
  failures_.push_back(std::move(text));
  changed_.notify_all();
}

// The match runs with the lock held, so it must not call back into the sink. The deadline is fixed
// once, and messages that do not match do not extend it.
std::optional<KdmMessage> RecordingSink::Next(const std::function<bool(const KdmMessage&)>& match,
                                              std::chrono::milliseconds wait) {
  std::unique_lock g(lock_);
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    while (!messages_.empty()) {
      KdmMessage m = std::move(messages_.front());
      messages_.pop_front();
      if (match(m)) return m;
    }
    // A wait that times out just as a message arrives goes round once more to look at it.
    if (changed_.wait_until(g, deadline) == std::cv_status::timeout && messages_.empty()) return std::nullopt;
  }
}

std::optional<kdm::StopRecord> RecordingSink::NextStop() {
  auto m = Next([](const KdmMessage& m) { return m.type == kdm::kTypeStop || m.type == kdm::kTypeStepStop; });
  std::string why;
  return m ? kdm::ParseStop(m->Body(), why) : std::nullopt;
}

std::optional<kdm::TaskList> RecordingSink::NextTaskList(const std::function<bool(const kdm::TaskList&)>& match) {
  std::string why;
  auto m = Next([&](const KdmMessage& m) {
    if (m.type != kdm::kTypeTaskList) return false;
    auto list = kdm::ParseTaskList(m.Body(), why);
    return list && match(*list);
  });
  return m ? kdm::ParseTaskList(m->Body(), why) : std::nullopt;
}

std::optional<kdm::DebugEvent> RecordingSink::NextEvent() {
  auto m = Next([](const KdmMessage& m) { return m.type == kdm::kTypeDebugEvent; });
  std::string why;
  return m ? kdm::ParseDebugEvent(m->Body(), why) : std::nullopt;
}

std::vector<std::string> RecordingSink::Failures() {
  std::lock_guard g(lock_);
  return failures_;
}

}  // namespace dbgtest
