// The engine window's device messages from another process: 2033 resets a
// scripts' device (sent, with its result), 2034 closes it (posted); each
// ends the wait of the task that owns the device.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/monitor.h"
#include "platform/process.h"
#include "platform/window.h"
#include "rm_fixture.h"
#include "telephony/rm_engine.h"

namespace {

const char* kWaiter = R"(program
  pymlog("use ", MediaUse(0));
  pymlog("ready");
  pymlog("after reset ", MediaWaitStateChange());
  pymlog("after close ", MediaWaitStateChange(), " owner ", MediaGetOwnerTask(0));
endprogram
)";

HWND find_monitor() {
  for (int waited = 0; waited < 10000; waited += 20) {
    if (HWND w = FindWindow("PYMMONITOR", "QEL Monitor")) return w;
    Sleep(20);
  }
  return 0;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Repeats 'step' until the log holds 'part' 'times' times (the engine
// writes it when idle).
template <class Step>
bool log_has_after(const RmRun& run, Step step, const std::string& part, std::size_t times = 1) {
  for (int waited = 0; waited < 10000; waited += 50) {
    step();
    if (count_of(run.log(), part) >= times) return true;
    Sleep(50);
  }
  return false;
}

bool log_has(const RmRun& run, const std::string& part, std::size_t times = 1) {
  return log_has_after(run, [] {}, part, times);
}

// The lines the tasks wrote that begin with 'start'.
std::vector<std::string> said(const RmRun& run, const std::string& start) {
  std::vector<std::string> out;
  for (const std::string& l : run.lines(start))
    if (l.rfind(start, 0) == 0) out.push_back(l);
  return out;
}

constexpr const char* kWaiting = "@B MediaWaitStateChange() Task is suspending";

// Starts 'program' on the engine host and waits until its task logs
// 'ready'; the engine's monitor window, or 0.
HWND start_until_ready(RmRun& run, const char* program, void** engine, const char* ready = "] ready") {
  setenv("QEL_RUNDIR", run.dir.rundir.c_str(), 1);
  run.dir.write("app.pym", run.settings);
  run.dir.compile("rm", program);
  *engine = run.dir.start(host_path(), {"app.pym"});
  if (!*engine) return 0;
  HWND w = find_monitor();
  return w && log_has(run, ready) ? w : 0;
}

TEST(RmMessages, ResetAndCloseFromAnotherProcessEndTheOwnersWaits) {
  RmRun run(1, "[Log]\nBuffer=0\n");
  void* engine = nullptr;
  HWND w = start_until_ready(run, kWaiter, &engine);
  ASSERT_NE(w, 0u) << run.log();
  ASSERT_TRUE(log_has(run, kWaiting)) << run.log();
  EXPECT_EQ(SendMessage(w, kMsgResetDevice, RESTYPE_Media, 0), 1);
  EXPECT_EQ(SendMessage(w, kMsgResetDevice, RESTYPE_Media, 5), 0);  // not a scripts' device
  ASSERT_TRUE(log_has(run, kWaiting, 2)) << run.log();
  EXPECT_TRUE(PostMessage(w, kMsgCloseDevice, RESTYPE_Media, 0));
  EXPECT_EQ(run.dir.wait(engine, 15000), 0);
  const std::string log = run.log();
  EXPECT_EQ(run.lines("after reset ").front(), "after reset 1") << log;
  EXPECT_EQ(run.lines("after close ").front(), "after close 1 owner -1") << log;
  EXPECT_TRUE(contains(log, "@E Reset device failed.")) << log;
  EXPECT_EQ(run.lines("@Z Media:0 Resetting->Idle").size(), 1u) << log;
  EXPECT_EQ(run.lines("@Z Media:0 Closing->Closed").size(), 1u) << log;
}

// A device that no task holds (given back, still open) closed by the
// operator: its element lets it go, so that the next task to take it gets a
// device of its own, not the one the close deleted.
const char* kGiver = R"(program
  pymlog("use ", MediaUse(0), " give ", MediaUnUse());
  pymlog("hold ", MediaUse(1));
  pymlog("ready");
  pymlog("woken ", MediaWaitStateChange());
  pymlog("again ", MediaUse(0));
endprogram
)";

TEST(RmMessages, ADeviceNoTaskHoldsIsLetGoWhenClosedFromAnotherProcess) {
  RmRun run(2, "[Log]\nBuffer=0\n");
  void* engine = nullptr;
  HWND w = start_until_ready(run, kGiver, &engine);
  ASSERT_NE(w, 0u) << run.log();
  EXPECT_TRUE(PostMessage(w, kMsgCloseDevice, RESTYPE_Media, 0));
  // Once closed the device is no longer a scripts' device: resetting it
  // fails without touching it. Posted: this process's endpoint for replies
  // stays in the run folder of the test that sent first.
  ASSERT_TRUE(log_has_after(run, [&] { PostMessage(w, kMsgResetDevice, RESTYPE_Media, 0); },
                            "Resource Media:0 is not opened"));
  EXPECT_TRUE(PostMessage(w, kMsgResetDevice, RESTYPE_Media, 1));
  EXPECT_EQ(run.dir.wait(engine, 15000), 0);
  const std::string log = run.log();
  EXPECT_EQ(run.lines("use ").front(), "use 1 give 1") << log;
  EXPECT_EQ(run.lines("woken ").front(), "woken 1") << log;
  EXPECT_EQ(run.lines("again ").front(), "again 1") << log;
}

// A task at the head of a device's queue that cannot take the device when
// its owner gives it back (it holds its twenty devices) is refused with "0"
// and an error line of its own, and the device goes on to the next task in
// the queue: neither task waits for ever, and the owner's give-back holds.
const char* kFullWaiter = R"(dec
  var i : 5, r : 20;
enddec
program
  r = arg(1);
  if (strcmp(r, "") eq 0) boss(); endif
  if (strcmp(r, "full") eq 0) full(); endif
  if (strcmp(r, "next") eq 0) pymlog("next got ", MediaUse(20), " ", MediaGetIndex()); endif
endprogram

func boss()
  pymlog("boss ", MediaUse(20));
  spawn("rm", "full");
  pymlog("full queued ", MediaWaitStateChange());
  spawn("rm", "next");
  pymlog("next queued ", MediaWaitStateChange());
  pymlog("give ", MediaUnUse());
endfunc

func full()
  for (i = 0; i < 20; i++) MediaUse(i); endfor
  pymlog("full asks");
  pymlog("full got ", MediaUse(20), " ", MediaGetCount(-1));
endfunc
)";

constexpr const char* kQueued = "@B MediaUse(20) Task is suspending";

TEST(RmMessages, AQueuedTaskThatCannotTakeTheDeviceIsRefusedAndTheNextGetsIt) {
  RmRun run(21, "[Log]\nBuffer=0\n");
  void* engine = nullptr;
  HWND w = start_until_ready(run, kFullWaiter, &engine, "] full asks");
  ASSERT_NE(w, 0u) << run.log();
  // The boss's opening and the full task's queueing, then the boss's wait;
  // each reset ends one wait of the boss.
  ASSERT_TRUE(log_has(run, kQueued, 2)) << run.log();
  ASSERT_TRUE(log_has(run, kWaiting)) << run.log();
  EXPECT_TRUE(PostMessage(w, kMsgResetDevice, RESTYPE_Media, 20));
  ASSERT_TRUE(log_has(run, kQueued, 3)) << "the next task's queueing\n" << run.log();
  ASSERT_TRUE(log_has(run, kWaiting, 2)) << run.log();
  EXPECT_TRUE(PostMessage(w, kMsgResetDevice, RESTYPE_Media, 20));
  const bool served = log_has(run, "] next got ");
  // Otherwise both queued tasks still wait: the engine is stopped.
  if (!served) {
    EXPECT_TRUE(PostMessage(w, kMsgStop, 0, 0));
  }
  EXPECT_EQ(run.dir.wait(engine, 15000), 0);
  const std::string log = run.log();
  ASSERT_TRUE(served) << "the second task queued for Media:20 never got it\n" << log;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(said(run, "give "), Lines{"give 1"}) << log;
  EXPECT_EQ(said(run, "full got "), Lines{"full got 0 20"}) << log;
  EXPECT_EQ(said(run, "next got "), Lines{"next got 1 20"}) << log;
  EXPECT_TRUE(contains(log, "[1] @E CPymTask::AddPymDev(Media:20) task=1 The list is full.")) << log;
  EXPECT_FALSE(contains(log, "@F MediaUnUse")) << log;
}

}  // namespace
