// A stand-in runtime that records wake-ups and log lines, and script
// functions called through it as the runtime calls them.
#pragma once
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "runtime_link.h"

struct FakeRuntime {
  std::mutex mu;
  std::condition_variable cv;
  std::map<int, std::vector<std::u16string>> wakes;
  std::vector<std::string> log;
  int task = 0;
  void (*taskEnd)(const dbp::TaskNotify*) = nullptr;
};
extern FakeRuntime g_fake;

using Fn = const char16_t* (*)(int, const char16_t**);
// An export of the loaded plug-in, or null.
Fn Function(const char* name);
// Calls a function as task 'task' and returns what the task receives: the
// immediate result of a synchronous function, else the text of its wake-up.
std::string Call(int task, const char* name, std::vector<std::u16string> args = {});
std::size_t Wakes(int task);
bool Logged(const std::string& part);
// The log lines so far.
std::vector<std::string> LogLines();
std::u16string U(const std::string& s);
// Points the plug-in's runtime callbacks at the stand-in.
void BindFake();

class DbplugCalls : public ::testing::Test {
 protected:
  // Once for the program: the suites below share the started plug-in.
  static void SetUpTestSuite() {
    static const bool started = [] {
      BindFake();
      Function("_AStart")(0, nullptr);
      return true;
    }();
    (void)started;
  }
  void SetUp() override { dir_ = std::make_unique<ScriptDir>(); }
  std::u16string Db(const char* file) { return U("Data Source=" + dir_->path(file)); }
  std::unique_ptr<ScriptDir> dir_;
};
