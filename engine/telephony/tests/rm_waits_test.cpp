// Tasks and devices through the engine host: waiting for a device held by
// another task, time-outs, asynchronous mode, ownership queries, the end of
// a task, and the state changes in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "rm_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// The tasks' own lines and failed builtins, up to the engine's stop.
Lines script_lines(const RmRun& run) {
  Lines got;
  for (const std::string& l : task_lines(run.log())) {
    if (l.rfind("QEL ", 0) == 0) break;
    if (!l.empty() && (l[0] != '@' || l.rfind("@F ", 0) == 0)) got.push_back(l);
  }
  return got;
}

// Three tasks ask for the one media device: A takes it and keeps it until
// B and C both wait for it, B asking first. The parent hears each step as a
// message; the pause after B's and C's is only for the step from its message
// into the device's queue, which has no message of its own.
const char* kQueue = R"(dec
  var r : 20, a : 5;
enddec
program
  r = arg(1);
  if (strcmp(r, "") eq 0) parent(); endif
  if (strcmp(r, "user") eq 0) user(arg(2)); endif
endprogram

func parent()
  msg_settaskname("boss");
  a = spawn("rm", "user", "A");
  msg_get(60);
  spawn("rm", "user", "B");
  msg_get(60);
  sleep(10);
  spawn("rm", "user", "C");
  msg_get(60);
  sleep(10);
  msg_put(a, "give");
endfunc

func user(name)
  pymlog(name, " asks");
  if (strcmp(name, "A") ne 0) msg_put("boss", "asking"); endif
  pymlog(name, " got ", MediaUse(0), " ", MediaGetIndex(), " owner ", MediaGetOwnerTask(0) eq getpid());
  if (strcmp(name, "A") eq 0)
    msg_put("boss", "got");
    msg_get(60);
  endif
  pymlog(name, " gives ", MediaUnUse());
endfunc
)";

TEST(RmWaits, TasksWaitingForOneDeviceAreServedInOrder) {
  RmRun run;
  ASSERT_EQ(run.run(kQueue), 0);
  Lines got;
  for (const std::string& l : task_lines(run.log()))
    if (std::regex_match(l, std::regex("[ABC] (asks|got|gives).*"))) got.push_back(l);
  const Lines want = {"A asks", "A got 1 0 owner 1", "B asks", "C asks", "A gives 1", "B got 1 0 owner 1",
                      "B gives 1", "C got 1 0 owner 1", "C gives 1"};
  EXPECT_EQ(got, want) << run.log();
  // Opened once, for the first task; the others took it as it was.
  EXPECT_EQ(run.lines("@Z Media:0 Opening->Idle").size(), 1u) << run.log();
}

// A device its owner closes is handed to none of the tasks queued for it:
// each gets "0" and has no device (instead of waiting for ever).
TEST(RmWaits, ClosingADeviceEndsTheWaitsQueuedForIt) {
  RmRun run;
  ASSERT_EQ(run.run(R"(program
  if (strcmp(arg(1), "") eq 0)
    pymlog("use ", MediaUse(0));
    spawn("rm", "waiter");
    sleep(3);
    pymlog("close ", MediaClose());
  else
    pymlog("waiter ", MediaUse(0), " ", MediaGetIndex());
  endif
endprogram
)", 15000), 0) << run.log();
  EXPECT_EQ(run.lines("close ").front(), "close 1") << run.log();
  EXPECT_EQ(run.lines("waiter ").front(), "waiter 0 -1") << run.log();
}

TEST(RmWaits, AWaitWithATimeOutGivesZeroWhenItExpires) {
  RmRun run;
  ASSERT_EQ(run.run(R"(program
  pymlog("use ", MediaUse());
  pymlog("wait ", MediaWaitStateChange(20));
  pymlog("state ", MediaGetState(), " ", MediaGetState(1));
endprogram
)"), 0);
  const std::string log = run.log();
  EXPECT_EQ(run.lines("use ").front(), "use 1") << log;
  EXPECT_EQ(run.lines("wait ").front(), "wait 0") << log;
  EXPECT_EQ(run.lines("state ").front(), "state Idle 3") << log;
  EXPECT_EQ(run.lines("Suspending Media:0 in Task 0 for 2 seconds.").size(), 1u) << log;
  EXPECT_EQ(run.lines("Task 0 suspension expired for Media:0.").size(), 1u) << log;
}

TEST(RmWaits, AsynchronousModeExpectsItsWait) {
  RmRun run;
  ASSERT_EQ(run.run(R"(program
  pymlog("use ", MediaUse(), " async ", MediaEnableAsync());
  pymlog("reset ", MediaReset());
  pymlog("get ", MediaGetInt(1));
  pymlog("wait ", MediaWait());
  pymlog("again ", MediaWait());
  pymlog("state wait ", MediaWaitStateChange(10));
  pymlog("sync ", MediaDisableAsync(), " ", MediaWait());
endprogram
)"), 0);
  Lines want = {
      "use 1 async 1",
      "reset 1",
      "@F MediaGetInt(1): Media:0 is in an asynchronous call. A MediaWait() function is expected.",
      "get -1",
      "wait 1",
      "@F MediaWait(): No asynchronous call has been made. WaitAsync() has failed.",
      "again 0",
      "@F MediaWaitStateChange(10): Media:0 is in async mode, this command cannot be started.",
      "state wait 0",
      "@F MediaWait(): Asynchronous mode must be set before calling WaitAsync()",
      "sync 1 0"};
  EXPECT_EQ(script_lines(run), want) << run.log();
}

TEST(RmWaits, OwnershipQueriesFollowUseUnUseAndClose) {
  RmRun run(2);
  ASSERT_EQ(run.run(R"(program
  pymlog("before ", MediaGetOwnerTask(1), " count ", MediaGetCount(), " ", MediaGetCount(-1));
  pymlog("use ", MediaUse(1), " ", MediaGetOwnerTask(1), " ", MediaGetCount(-1), " tech ", MediaGetTech());
  pymlog("unuse ", MediaUnUse(), " ", MediaGetOwnerTask(1), " ", MediaGetCount(-1), " ", MediaGetIndex());
  pymlog("again ", MediaUseNext(), " ", MediaGetIndex());
  pymlog("close ", MediaClose(), " ", MediaGetOwnerTask(1));
  pymlog("foreign ", MediaUnUse(0), " task ", MediaGetCount(70000));
endprogram
)"), 0);
  Lines want = {
      "@F MediaGetOwnerTask(1): CPymDevMgr::GetPymDev(): Resource Media:1 is not opened. You must call MediaUse() "
      "or any MediaXxxx() function first.",
      "before -1 count 2 0",
      "use 1 0 1 tech WaveMedia",
      "@F MediaGetIndex(): No current Media resource assigned to task 0.",
      "unuse 1 -2 0 -1",
      "again 1 1",
      "@F MediaGetOwnerTask(1): CPymDevMgr::GetPymDev(): Resource Media:1 is not opened. You must call MediaUse() "
      "or any MediaXxxx() function first.",
      "close 1 -1",
      "@F MediaUnUse(0): CPymDevMgr::UnUsePymDev(): Resource Media:0 is not opened. You must call MediaUse() or "
      "any MediaXxxx() function first.",
      "@F MediaGetCount(70000): Task 70000 does not exist.",
      "foreign 0 task -1"};
  EXPECT_EQ(script_lines(run), want) << run.log();
  // The close ended the task's wait with the device's last state change.
  EXPECT_EQ(run.lines("@Z Media:1 Closing->Closed").size(), 1u) << run.log();
}

// A task that ends gives its devices back; the next task takes the device
// without opening it again.
TEST(RmWaits, TheEndOfATaskGivesItsDevicesBack) {
  RmRun run;
  ASSERT_EQ(run.run(R"(program
  if (strcmp(arg(1), "") eq 0)
    pymlog("first ", MediaUse(0));
    spawn("rm", "second");
  else
    sleep(3);
    pymlog("second ", MediaUse(0), " ", MediaGetOwnerTask(0) eq getpid());
  endif
endprogram
)"), 0);
  EXPECT_EQ(run.lines("first ").front(), "first 1") << run.log();
  EXPECT_EQ(run.lines("second ").front(), "second 1 1") << run.log();
  EXPECT_EQ(run.lines("@Z Media:0 Opening->Idle").size(), 1u) << run.log();
}

TEST(RmWaits, ParameterCallsCheckTheirArgumentsBeforeTheDevice) {
  RmRun run(1, "[Buf]\nCount=2\n");
  ASSERT_EQ(run.run(R"(program
  pymlog("use ", MediaUse());
  pymlog("bin ", MediaGetBin(1, 7, 10), " ", MediaGetBin(1, 1, 5000), " ", MediaSetBin(1, 9, 10));
  pymlog("tech ", MediaUseNextTech("Nothing"), " ", MediaUseNextTech(2003));
  pymlog("next ", MediaUnUse(), " ", MediaUseNextTech("WaveMedia"), " ", MediaGetIndex());
endprogram
)"), 0);
  const Lines want = {"use 1",
                      "@F MediaGetBin(1,7,10): 012 Bad buffer nr",
                      "@F MediaGetBin(1,1,5000): 414 Bytes exceeds buffer size",
                      "@F MediaSetBin(1,9,10): 012 Bad buffer nr",
                      "bin 0 0 0",
                      "@F MediaUseNextTech(Nothing): Unknown technology type 'Nothing'",
                      "@F MediaUseNextTech(2003): Unknown technology type '2003'",
                      "tech 0 0",
                      "next 1 1 0"};
  EXPECT_EQ(script_lines(run), want) << run.log();
}

// Twenty devices fill a task's slots; the twenty-first is closed again.
TEST(RmWaits, ATaskHoldsAtMostTwentyDevices) {
  RmRun run(21);
  ASSERT_EQ(run.run(R"(dec
  var i : 5, ok : 5;
enddec
program
  ok = 1;
  for (i = 0; i < 20; i++)
    if (MediaUse(i) eq 0) ok = 0; endif
  endfor
  pymlog("twenty ", ok, " ", MediaGetCount(-1));
  pymlog("more ", MediaUse(20), " ", MediaGetCount(-1), " ", MediaGetOwnerTask(20));
endprogram
)"), 0);
  const std::string log = run.log();
  EXPECT_EQ(run.lines("twenty ").front(), "twenty 1 20") << log;
  EXPECT_EQ(run.lines("more ").front(), "more 0 20 -1") << log;
  EXPECT_TRUE(contains(log, "CPymTask::AddPymDev(Media:20) task=0 The list is full.")) << log;
  EXPECT_EQ(run.lines("@Z Media:20 Opening->Idle").size(), 0u) << log;
}

// A hang-up sent by another task ends a wait for a state change with "0"
// and sends the task to its handler.
TEST(RmWaits, AHangUpFromAnotherTaskEndsAStateWait) {
  RmRun run;
  ASSERT_EQ(run.run(R"(program
  if (strcmp(arg(1), "") eq 0)
    msg_settaskname("waiter");
    pymlog("use ", MediaUse(0));
    spawn("rm", "hanger");
    pymlog("wait ", MediaWaitStateChange());
  else
    sleep(3);
    pymlog("hangup ", task_hangup("waiter"));
  endif
endprogram
onsignal
  pymlog("onsignal");
endonsignal
)"), 0);
  const std::string log = run.log();
  EXPECT_EQ(run.lines("use ").front(), "use 1") << log;
  EXPECT_EQ(run.lines("hangup ").front(), "hangup 0") << log;
  const Lines got = script_lines(run);
  EXPECT_EQ(std::count(got.begin(), got.end(), "onsignal"), 1) << log;
  // Back from the handler, the wait's value is the cancelled wait's "0".
  EXPECT_EQ(run.lines("wait ").front(), "wait 0") << log;
  EXPECT_EQ(run.lines("Resource Manager triggered an OnHangup on task 0").size(), 1u) << log;
}

}  // namespace
