// What reaches a task while its own builtin call runs (a call that lets the
// engine's messages through): a hang-up, a wake-up, an object's event wait
// for the call's end, so the call still reads its arguments and the
// interrupted statement goes on with the call's value; a change of a
// variable the call reads where it lies leaves the call its text.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtins.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine_fixture.h"
#include "event_fixture.h"
#include "object_calls.h"

namespace {

// What reaches the task inside strupr's stand-in, which then gives its
// argument as it reads it then, or inside an object call's stand-in, which
// gives "result".
std::function<void(TaskContext*)> g_inside;
void arrive_then_echo() {
  g_inside(g_cur_task);
  bi_ret_str(bi_arg(0));
}
bool arrive_then_give(TaskContext* t, unsigned, const std::uint8_t*) {
  g_inside(t);
  bi_ret_str(u"result");
  return true;
}

// a, b and c are variables 0, 1 and 2; the handlers write c. The statement
// stores b.
std::string program(const std::string& statement) {
  return R"(dec
  var a : 40, b : 40, c : 40;
  typelib "counter.tinfo";
  object k : Counter;
enddec
program
  a = "abcdefghijklmnopqrstuvwxyz";
  )" + statement + R"(
  while (1)
    a = "x";
  endwhile
endprogram

func k.Changed(old, new)
  c = "event " & b;
endfunc

onsignal
  c = "signal " & b;
endonsignal
)";
}

const char* kBuiltin = "b = \"[\" & strupr(a) & \"]\";";
const char* kObject = "b = \"[\" & k.Greet(a) & \"]\";";

}  // namespace

TEST(InsideACall, WhatReachesTheTaskWaitsForItsCallsEnd) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=4\n");
  copy_sample_typeinfo(d);
  bi_register(Builtin::strupr, arrive_then_echo);
  const ObjectHooks objects = g_object_hooks;
  g_object_hooks.call = arrive_then_give;
  struct Case {
    const char* what;
    const char* statement;
    std::function<void(TaskContext*)> inside;
    const char16_t* b;
    const char16_t* c;
  } cases[] = {
      {"an object's event: its handler runs once the call's value is pushed", kBuiltin, fire_first_event,
       u"[abcdefghijklmnopqrstuvwxyz]", u"event "},
      {"a hang-up: the handler runs once the call's empty value is pushed", kBuiltin,
       [](TaskContext* t) { JumpToOnsignal(t); }, u"[]", u"signal "},
      {"a wake-up of the call's own wait: its value is the call's", kBuiltin,
       [](TaskContext* t) {
         list_unlink(t);
         t->state = TaskState::Wait;
         ResumeTask(t, u"woken");
       },
       u"[woken]", u""},
      {"the monitor's change of a variable the call reads where it lies", kBuiltin,
       [](TaskContext* t) { ASSERT_EQ(task_set_var(t->number, 0, u"changed"), 0); }, u"[abcdefghijklmnopqrstuvwxyz]",
       u""},
      {"a hang-up inside an object call: the handler runs once the call's empty value is pushed", kObject,
       [](TaskContext* t) { JumpToOnsignal(t); }, u"[]", u"signal "},
  };
  int n = 0;
  for (const Case& c : cases) {
    g_inside = c.inside;
    LoadedProgram* p = load_in_process(d, "inside" + std::to_string(++n), program(c.statement));
    ASSERT_NE(p, nullptr) << c.what;
    TaskContext* t = nullptr;
    ASSERT_EQ(MakeTask(p, &t, -1), 0) << c.what;
    ASSERT_TRUE(step_until([t] { return !var_text(t, 1).empty() && var_text(t, 0) == u"x"; }))
        << c.what << ": the statement's end";
    EXPECT_EQ(var_text(t, 1), c.b) << c.what;
    EXPECT_EQ(var_text(t, 2), c.c) << c.what;
    StopTask(t, nullptr);
  }
  g_object_hooks = objects;
}

// A handler that wrote over the frame of the function whose builtin call it
// interrupted (code the compiler never writes; here the stand-in does it):
// that function's return finds its frame broken and stops the task, as a
// return always checked before trusting a link below the top.
TEST(InsideACall, AReturnThroughAFrameTheHandlerWroteOverStopsTheTask) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=4\n");
  bi_register(Builtin::strupr, arrive_then_echo);
  g_inside = [](TaskContext* t) {
    JumpToOnsignal(t);
    t->items[t->frame - 1].kind = kItemString;
  };
  LoadedProgram* p = load_in_process(d, "wrote", R"(dec
  var a : 40, b : 40, c : 40;
enddec
program
  a = "abc";
  b = up(a, 1);
  pymlog("after ", b);
  while (1)
    a = "x";
  endwhile
endprogram

func up(s, n)
  return strupr(s);
endfunc

onsignal
  c = "signal";
endonsignal
)");
  ASSERT_NE(p, nullptr);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);
  ASSERT_TRUE(step_until([&d] { return d.log().find("513 Stack depth underflow") != std::string::npos; }))
      << "the return's underflow in the log:\n" << d.log();
  EXPECT_EQ(d.log().find("after ABC"), std::string::npos) << d.log();
}
