// The device monitor in the test's own process: a device that closes while
// no task owns it and tasks wait in its queue is let go, and each task that
// waits for it is refused instead of waiting for ever. The binding's own
// flows never leave a device so (a give-back hands it on or refuses each
// waiter), so the test puts the records so itself.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "platform/window.h"
#include "rm_fixture.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymtask.h"
#include "telephony/rm_engine.h"
#include "velim/dev.h"
#include "velim/devmgr.h"

namespace {

// Scheduler passes (unless 'passes' is false) and the engine's messages, the
// devices' among them, as the engine's loop runs them, until 'done' holds;
// false after ten seconds.
template <class Done>
bool run_engine_until(Done done, bool passes = true) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    if (passes) schedule_passes(16);
    g_cur_task = nullptr;
    g_cur_task_nr = -1;
    if (!plat::QueueHasInput()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    pump_messages();
  }
  return true;
}

class RmClosedDevice : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!started) return;
    BiOrvelOnPymStop();
    ProgOnPymStop();
    TaskOnPymStop();
    LogOnPymStop();
  }

  TaskContext* start(const char* name, const char* source) {
    LoadedProgram* program = load_in_process(run.dir, name, source);
    TaskContext* t = nullptr;
    if (!program || MakeTask(program, &t, -1) != 0) ADD_FAILURE() << "no task of " << name;
    return t;
  }

  RmRun run{1};
  bool started = false;
};

// One engine per process, so one test.
TEST_F(RmClosedDevice, ClosedWithNoOwnerItRefusesEveryTaskQueuedForIt) {
  start_engine_in_process(run.dir, "[Task]\nMaxCount=4\n[Log]\nBuffer=0\n[Trace]\nBuiltins=1\n");
  ASSERT_TRUE(ProgOnPymStart());
  started = true;
  ASSERT_TRUE(BiOrvelOnPymStart());
  TaskContext* owner = start("owner", "program\n  MediaUse(0);\n  waitevent;\nendprogram\n");
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(run_engine_until([&] { return owner->waitingEvent; })) << "the owner never took Media:0\n" << run.log();
  ASSERT_TRUE(is_dev_owner(owner->number, RESTYPE_Media, 0)) << run.log();
  TaskContext* queued[2] = {};
  for (TaskContext*& t : queued) {
    t = start("queued", "program\n  MediaUse(0);\nendprogram\n");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(run_engine_until([&] { return is_dev_waiter(t->number); }))
        << "task " << t->number << " never queued for Media:0\n" << run.log();
  }
  // The owner's records let go of the device, and no task takes it.
  ASSERT_TRUE(task_clear_current(owner->number, RESTYPE_Media));
  ASSERT_TRUE(task_remove_dev(owner->number, RESTYPE_Media, 0));

  ASSERT_TRUE(CDevMgr::Close(*CPymDevMgr::FindUsed(RESTYPE_Media, 0)->Dev()));
  // Messages only: a refused task stays at the result of its call.
  ASSERT_TRUE(run_engine_until([] { return !is_dev_open(RESTYPE_Media, 0); }, false))
      << "Media:0 was never let go after its close\n" << run.log();
  for (TaskContext* t : queued) {
    ASSERT_NE(t->state, TaskState::Wait) << "task " << t->number << " still waits for the closed Media:0";
    EXPECT_EQ(std::u16string(task_top(t, 0)), u"0") << "the result of task " << t->number << "'s MediaUse(0)";
  }
}

}  // namespace
