// The KDM reader against messages written by an independent writer
// (kdm_writer.py), the dispatch to the windows, and the hand-over to the
// user interface thread.
#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "debug_fixture.h"
#include "debugger/kdm_dispatch.h"
#include "debugger/kdm_qt_sink.h"
#include "testing/tool_run.h"

namespace dbgtest {
namespace {

// The writer's scenarios, written once by the Python writer.
const std::map<std::string, std::string>& Scenarios() {
  // The lambda runs once, on the first call, so the tests share one run of the writer. Its check
  // is an EXPECT: after a failed run the map holds just the files there were, and ReadScenario
  // reports the scenario it cannot find.
  static const std::map<std::string, std::string> all = [] {
    std::map<std::string, std::string> out;
    std::filesystem::path dir = qeltest::FreshDir("kdm-writer");
    qeltest::ToolRun r = qeltest::RunProgram("python3", {Env("QEL_TEST_SOURCE_DIR") + "/kdm_writer.py", dir}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const auto& file : std::filesystem::directory_iterator(dir))
      out[file.path().stem().string()] = qeltest::ReadFile(file.path());
    std::filesystem::remove_all(dir);
    return out;
  }();
  return all;
}

// A scenario's bytes written into a pipe, and closed, while a reader
// reads the other end into 'sink'.
void ReadScenario(const std::string& scenario, KdmSink& sink) {
  // A failing ASSERT leaves only this function; the caller goes on with whatever its sink holds.
  auto found = Scenarios().find(scenario);
  ASSERT_NE(found, Scenarios().end()) << scenario;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  KdmReader reader;
  ASSERT_TRUE(reader.Start(fds[0], sink));
  // Writing has a thread of its own because a pipe holds a limited number of bytes: a larger
  // scenario blocks in write until the reader has taken some.
  std::thread writer([fd = fds[1], bytes = found->second] {
    for (std::size_t at = 0; at < bytes.size();) {
      // write may take fewer bytes than offered, so the loop goes on from 'at'.
      ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    // The close gives the reader its end of input; half_body depends on it, as its message never
    // completes.
    close(fd);
  });
  // The order matters: the writer finishes before Stop, and the read end is closed last, since
  // writing to a pipe without a read end raises SIGPIPE and the reader may use the descriptor
  // until it is stopped.
  writer.join();
  reader.Stop();
  close(fds[0]);
}

struct Read {
  std::vector<std::uint32_t> types;
  std::vector<std::string> failures;
};

Read Scenario(const std::string& name) {
  RecordingSink sink;
  ReadScenario(name, sink);
  Read r;
  // A zero wait is enough because the reader has stopped: the first empty result means the sink is
  // drained.
  while (auto m = sink.Next([](const KdmMessage&) { return true; }, std::chrono::milliseconds(0)))
    r.types.push_back(m->type);
  r.failures = sink.Failures();
  return r;
}

TEST(KdmReader, WholeMessagesPassOnAndTheRestIsDroppedOrEndsTheReading) {
  struct Case {
    const char* scenario;
    std::vector<std::uint32_t> types;
    const char* failure;  // start of the text, or null
  };
  // Input that ends inside a message is no failure: half_body delivers nothing and reports
  // nothing. The length in huge_length is 2 to the power 31, which would turn negative in a signed
  // 32-bit number.
  const Case cases[] = {
      {"empty_error", {7}, nullptr},
      {"unknown_type", {7}, nullptr},
      {"half_body", {}, nullptr},
      {"no_programs", {8}, nullptr},
      {"no_frames", {9}, nullptr},
      {"bad_magic", {}, "Bad magic in KDM message"},
      {"huge_length", {}, "KDM message of 2147483648 bytes"},
      {"text_past_body", {}, "Malformed KDM message of type 9: a text offset lies outside"},
      {"frames_past_body", {}, "Malformed KDM message of type 9: a debug event's frame count"},
      {"unterminated_error", {}, "Malformed KDM message of type 7"},
      {"unterminated_name", {}, "Malformed KDM message of type 8: a program name is not terminated"},
      {"program_out_of_list", {}, "Malformed KDM message of type 8: a task names a program"},
      {"short_stop", {}, "Malformed KDM message of type 4"},
  };
  for (const Case& c : cases) {
    Read r = Scenario(c.scenario);
    EXPECT_EQ(r.types, c.types) << c.scenario;
    if (c.failure) {
      // The ASSERT also guards failures[0] below, at the price of skipping the remaining cases.
      ASSERT_EQ(r.failures.size(), 1u) << c.scenario;
      // rfind from position 0 can match only at the very start, so this tests a prefix and leaves
      // the rest of the text free.
      EXPECT_EQ(r.failures[0].rfind(c.failure, 0), 0u) << r.failures[0];
    } else {
      // The streamed text is evaluated only when the check fails, so front() is not called on an
      // empty vector.
      EXPECT_TRUE(r.failures.empty()) << c.scenario << ": " << r.failures.front();
    }
  }
}

TEST(KdmReader, BodiesReadAsTheWriterLaidThemOut) {
  RecordingSink sink;
  ReadScenario("empty_error", sink);
  ReadScenario("no_programs", sink);
  ReadScenario("no_frames", sink);
  std::string why;
  auto error = sink.Next([](const KdmMessage& m) { return m.type == 7; });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->length, 0u);
  // A body of length 0 is a valid, empty text.
  EXPECT_EQ(kdm::ParseRuntimeError(error->Body(), why), std::u16string());
  auto list = sink.NextTaskList([](const kdm::TaskList&) { return true; });
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->programs.empty());
  ASSERT_EQ(list->tasks.size(), 2u);
  EXPECT_EQ(list->tasks[0].program, -1);
  EXPECT_EQ(list->tasks[1].program, -1);
  EXPECT_EQ(list->tasks[1].state, dbg::kTaskStopped);
  auto event = sink.NextEvent();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->task, 2);
  EXPECT_TRUE(event->frames.empty());
}

// Windows that note what reaches them, on which thread.
struct Windows : KdmTaskView, KdmMainFrame {
  void OnTaskStopped(std::uint32_t type, const kdm::StopRecord& s) override {
    Note("stop " + std::to_string(type) + " task " + std::to_string(s.task) + " at " + std::to_string(s.offset) +
         (s.inBody ? " in body" : " in function"));
  }
  // Reads frames[0] without a test, so an event sent here needs at least one frame; the one in
  // in_order has two.
  void OnDebugEvent(const kdm::DebugEvent& e) override {
    std::string args;
    for (const auto& a : e.frames[0].args) args += " " + Narrow(a);
    Note("event " + std::to_string(e.kind) + " var " + std::to_string(e.number) + " " + Narrow(e.text) +
         " frames " + std::to_string(e.frames.size()) + " call " + std::to_string(e.frames[0].callOffset) + args);
  }
  void OnRuntimeError(const std::u16string& text) override { Note("error " + Narrow(text)); }
  void OnTaskList(const kdm::TaskList& l) override {
    Note("tasks " + Narrow(l.programs[0]) + " " + std::to_string(l.tasks.size()) + " first at " +
         std::to_string(l.tasks[0].offset));
  }
  void Note(const std::string& line) {
    lines.push_back(line);
    // Once false it stays false, so a single call on a wrong thread shows at the end. Needs a live
    // QCoreApplication.
    onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
  }
  std::vector<std::string> lines;
  bool onUiThread = true;
};

TEST(KdmHandOver, MessagesReachTheWindowsInOrderOnTheUserInterfaceThread) {
  // QCoreApplication keeps referring to argc and argv, so they are locals that outlive it.
  int argc = 1;
  char name[] = "debugger_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QObject receiver;
  Windows windows;
  std::vector<std::string> failures;
  // The callbacks hold references to 'windows' and 'failures', which are declared before the sink
  // and so outlive it.
  QtKdmSink sink(
      &receiver, [&windows](const KdmMessage& m) { DispatchKdmMessage(m, &windows, &windows); },
      [&failures](const std::string& text) { failures.push_back(text); });
  ReadScenario("in_order", sink);
  ReadScenario("bad_magic", sink);
  EXPECT_TRUE(windows.lines.empty()) << "nothing before the user interface thread takes it";
  // The reader is done by now; what it handed over waits in this thread's event queue until this
  // call delivers it.
  QCoreApplication::processEvents();
  // The last line, for example, is an event of kind 4 on variable 3 with the text "new" and two
  // frames, the first called at 88 with the arguments "6" and "four".
  EXPECT_EQ(windows.lines, (std::vector<std::string>{
                               "tasks C:\\proj\\main.kx 2 first at 105",
                               "stop 4 task 0 at 100 in body",
                               "stop 6 task 0 at 120 in function",
                               "error 617 array index out of bounds",
                               "event 4 var 3 new frames 2 call 88 6 four",
                           }));
  EXPECT_TRUE(windows.onUiThread);
  EXPECT_EQ(failures, (std::vector<std::string>{"Bad magic in KDM message"}));
}

// Each call leaves out one of the two windows, and the one that is there must get nothing either.
TEST(KdmDispatch, WithoutTheTasksViewOrTheMainFrameMessagesAreDropped) {
  Windows windows;
  KdmMessage m;
  m.type = kdm::kTypeRuntimeError;
  DispatchKdmMessage(m, nullptr, &windows);
  DispatchKdmMessage(m, &windows, nullptr);
  EXPECT_TRUE(windows.lines.empty());
}

}  // namespace
}  // namespace dbgtest
