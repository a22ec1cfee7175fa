// The monitor window inside the process: messages posted and sent from other
// threads run on the engine thread between scheduler passes.
#include <gtest/gtest.h>

#include <thread>

#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine_fixture.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

// Runs passes and the message pump until 'done' or about two seconds.
template <class F>
void run_until(F done) {
  // A sending thread is held until this thread handles its message, so the pump has to run while
  // the test waits. Each round gives the tasks 16 passes, pumps once and sleeps a millisecond,
  // which makes 2000 rounds about two seconds. Running out of rounds is not reported here: callers
  // check the outcome themselves.
  for (int i = 0; i < 2000 && !done(); ++i) {
    for (int k = 0; k < 16; ++k) schedule_pass();
    g_cur_task = nullptr;
    g_cur_task_nr = -1;
    pump_messages();
    Sleep(1);
  }
}

}  // namespace

// One engine per process, so one test walks through the messages.
TEST(MonitorInProcess, MessagesFromOtherThreadsRunBetweenPasses) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=8\n");
  LoadedProgram* p =
      load_in_process(d, "loop", "dec\n var i : 8;\nenddec\nprogram\n  while (1)\n    i++;\n  endwhile\nendprogram\n");
  ASSERT_NE(p, nullptr);
  TaskContext* task = nullptr;
  // The program never ends by itself, so this task stays available for the messages below until
  // the kill message stops it.
  ASSERT_EQ(MakeTask(p, &task, -1), 0);
  HWND w = monitor_window();
  ASSERT_NE(w, 0u);

  std::u16string info;
  // SendMessage returns only when the engine thread has answered. Joining before run_until would
  // leave the two threads waiting for each other.
  std::thread asker([&] {
    info = reinterpret_cast<const char16_t*>(SendMessage(w, kMsgTaskInfo, static_cast<WPARAM>(task->number), 0));
  });
  run_until([&] { return !info.empty(); });
  asker.join();
  EXPECT_EQ(info, u"prog");

  LRESULT set = -1, got = -1;
  char16_t buf[16] = {};
  // One thread sends both messages, so the variable is set before it is read, and an answer in
  // 'got' means 'set' has its answer too. Variable 0 is i, declared with 8 characters; the nine
  // sent come back as eight.
  std::thread vars([&] {
    TaskVarSet s{task->number, 0, u"123456789"};
    set = SendMessage(w, kMsgSetVarW, reinterpret_cast<WPARAM>(&s), 0);
    TaskVarGet g{task->number, 0, buf, 16};
    got = SendMessage(w, kMsgGetVarW, reinterpret_cast<WPARAM>(&g), 0);
  });
  run_until([&] { return got != -1; });
  vars.join();
  EXPECT_EQ(set, 10);   // cut to the variable's capacity of 8
  EXPECT_EQ(got, 0);
  EXPECT_EQ(std::u16string(buf).size(), 8u);

  // A post does not wait for its handling, so this thread can be joined without pumping. The text
  // is a literal and outlives the thread; the next run_until delivers it, and the log is checked
  // at the end.
  std::thread poster([w] { PostMessage(w, kMsgLogText, reinterpret_cast<WPARAM>(u"line from a worker\n"), 0); });
  poster.join();
  bool bad = false;
  // Task number 999 lies far beyond MaxCount=8, so the kill is refused with -1.
  std::thread badKill([&] { bad = SendMessage(w, kMsgKill, 999, 0) == -1; });
  run_until([&] { return bad; });
  badKill.join();
  EXPECT_TRUE(bad);

  std::thread results([w, task] {
    auto text = [](const char16_t* s) {
      // The text is read after the post has returned, so it cannot live on this thread's stack.
      // The length plus one copies the terminator too: "running" takes 8 of the 16 characters.
      auto* p = new char16_t[16];
      std::char_traits<char16_t>::copy(p, s, std::char_traits<char16_t>::length(s) + 1);
      return reinterpret_cast<LPARAM>(p);
    };
    // None of the three can resume a task: the first finds its task running, the second names no
    // task, the third carries no text. Each leaves its own line in the log.
    PostMessage(w, kMsgObjectResume, static_cast<WPARAM>(task->number), text(u"running"));
    PostMessage(w, kMsgObjectResume, 999, text(u"nobody"));
    PostMessage(w, kMsgObjectResume, static_cast<WPARAM>(task->number), 0);
  });
  results.join();
  // All three posts are queued once the thread is joined, so one pump handles them without any
  // scheduler pass.
  pump_messages();

  // A task waiting for an event awaits no result: a posted one is refused
  // and the task goes on waiting.
  d.compile("waits", "program\n  waitevent;\nendprogram\n");
  LoadedProgram* waits = nullptr;
  ASSERT_EQ(load_program(u"waits", &waits), 0);
  TaskContext* waiter = nullptr;
  ASSERT_EQ(MakeTask(waits, &waiter, -1), 0);
  run_until([&] { return waiter->state == TaskState::Wait; });
  ASSERT_EQ(waiter->state, TaskState::Wait);
  std::thread([w, waiter] {
    auto* text = new char16_t[12];
    std::char_traits<char16_t>::copy(text, u"not awaited", 12);
    PostMessage(w, kMsgObjectResume, static_cast<WPARAM>(waiter->number), reinterpret_cast<LPARAM>(text));
  }).join();
  pump_messages();
  EXPECT_EQ(waiter->state, TaskState::Wait);

  LRESULT killed = -5;
  std::thread killer([&] { killed = SendMessage(w, kMsgKill, static_cast<WPARAM>(task->number), 0); });
  // The state is what ends the wait; the join then makes sure 'killed' holds the reply before it
  // is compared.
  run_until([&] { return task->state == TaskState::Stop; });
  killer.join();
  EXPECT_EQ(killed, 2);
  EXPECT_EQ(task->state, TaskState::Stop);
  log_flush_all();
  std::string log = d.log();
  EXPECT_NE(log.find("line from a worker"), std::string::npos) << log;
  EXPECT_NE(log.find("@E 638 KillTask: Invalid task number"), std::string::npos) << log;
  // The two State lines belong to the results posted to the running loop and to the task in
  // waitevent, the other two to number 999 and to the null text.
  for (const char* line : {"OnObjResumeTask: State=1", "OnObjResumeTask: State=5", "ObjectResumeTask: TaskNr=999, max=8", "ObjectResumeTask: Value=NULL"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}
