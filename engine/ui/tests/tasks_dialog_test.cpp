// The Tasks dialog lists the engine's tasks through the engine window, starts
// new ones and kills them.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

#include "engine/builtins.h"
#include "engine/console_builtins.h"
#include "engine/host_ui.h"
#include "engine/runtime.h"
#include "engine/task.h"
#include "engine/text.h"
#include "plugin_table.h"
#include "tasks_dialog.h"
#include "ui_fixture.h"

namespace {

// Checks what the Tasks dialog shows and does against tasks created inside the test process. One
// test works the dialog as a user would, with file choices queued in the fixture and box answers
// set in advance. The others put engine state in place by hand, such as a task's state, its code
// bytes or the running call, and then look at what is reported. The dialog fills its list while it
// is constructed, so such state has to be in place before that. Engine globals changed on the way
// are put back at the end, since they outlive a test.
class TasksTest : public UiTest {};

TEST_F(TasksTest, ListsStartsAndKillsTasks) {
  TaskContext* t = start_task("loop", kLoop);
  ASSERT_NE(t, nullptr);
  // Only compiled here; the dialog starts it later, when the file chooser hands out this path.
  std::string spin = dir->compile("spin", kLoop);

  TasksDialog d(nullptr);
  d.show();
  // The column widths are compared with the viewport's, so the window has to be laid out first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.windowTitle(), "Tasks");
  // Multiplies before dividing, in whole pixels: a viewport of 700 gives 700 * 3 / 14 = 150.
  EXPECT_EQ(d.list()->columnWidth(1), d.list()->viewport()->width() * 3 / 14);   // the columns fill the list
  ASSERT_EQ(d.list()->topLevelItemCount(), 1);
  QTreeWidgetItem* row = d.list()->topLevelItem(0);
  EXPECT_EQ(row->text(0), QString::number(t->number));
  EXPECT_TRUE(row->text(1).endsWith("loop.kx")) << row->text(1).toStdString();
  EXPECT_EQ(row->text(2), task_state_name(static_cast<int>(t->state)));
  EXPECT_EQ(row->text(3), "0x0000");
  EXPECT_EQ(d.selection_line(), "No task selected");

  d.kill();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "No task selected.\r\nClick on the task number column to select.");
  EXPECT_EQ(boxes()[0].caption, "Kill QEL Task");

  // The fixture's file hook hands this path to start_new() in place of a real file chooser.
  files.push_back(QString::fromStdString(spin));
  d.start_new();
  EXPECT_TRUE(d.selection_line().startsWith("Task ")) << d.selection_line().toStdString();
  EXPECT_TRUE(d.selection_line().endsWith(" started"));
  ASSERT_EQ(d.list()->topLevelItemCount(), 2);
  EXPECT_TRUE(d.list()->topLevelItem(1)->text(1).endsWith("spin.kx"));

  d.list()->topLevelItem(0)->setSelected(true);
  // The number is in hexadecimal here but decimal in the kill messages: task 10 reads "Task 000a"
  // here and "Kill task 10" there.
  EXPECT_TRUE(d.selection_line().startsWith(QString::asprintf("Task %04x: sp ", t->number)))
      << d.selection_line().toStdString();
  EXPECT_EQ(d.description_line(), "prog");
  clear_boxes();
  // Set before kill(), which asks its question and acts on the answer within the one call.
  answer_boxes(1);
  d.kill();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, QString("Kill task %1, are you sure?").arg(t->number));
  QString result = d.selection_line();
  // Either outcome is accepted: the task is already stopped, or it is marked to die when it next
  // resumes.
  EXPECT_TRUE(result == QString("Task %1 successfully stopped").arg(t->number) ||
              result == QString("Task %1 scheduled to die upon resume").arg(t->number))
      << result.toStdString();

  files.push_back(dir->path("missing.kx").c_str());
  clear_boxes();
  d.start_new();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Failed to start, see log file");
  EXPECT_EQ(boxes()[0].caption, "New QEL Task");
}

// A task stopped at its first instruction, a builtin call, as if it waited there.
TEST_F(TasksTest, AWaitingTaskShowsTheBuiltinItWaitsIn) {
  LoadedProgram* p = nullptr;
  TaskContext* t = start_task("keys", "program\n  kb_get();\nendprogram\n", &p);
  ASSERT_NE(t, nullptr);
  const int slot = builtin_slot("kb_get");
  // The builtin call has two encodings, with the slot in one byte or in two, low byte first. Slot
  // 300 would end in 44, 1, as 1 * 256 + 44 = 300.
  const std::uint8_t one[] = {31, 0, static_cast<std::uint8_t>(slot)};
  const std::uint8_t two[] = {66, 0, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(slot >> 8)};
  const std::uint8_t* begin = p->code.data();
  const std::uint8_t* end = begin + p->code.size();
  const std::uint8_t* at = slot < 256 ? std::search(begin, end, one, one + 3) : std::search(begin, end, two, two + 4);
  ASSERT_NE(at, end);
  TaskState was = t->state;
  // The state is Wait only while the dialog is constructed. The list keeps what it read then, so
  // the real state can go back before the checks.
  t->state = TaskState::Wait;
  // instrStart is an offset into the program's code, hence the distance from its beginning.
  t->instrStart = static_cast<std::uint32_t>(at - begin);
  TasksDialog d(nullptr);
  t->state = was;
  ASSERT_EQ(d.list()->topLevelItemCount(), 1);
  EXPECT_EQ(d.list()->topLevelItem(0)->text(2), "Wait");
  EXPECT_EQ(d.list()->topLevelItem(0)->text(4), "kb_get");
}

// A plug-in call at the task's first instruction, as if it waited there.
TEST_F(TasksTest, AWaitingTaskShowsThePlugInFunctionItWaitsIn) {
  LoadedProgram* p = nullptr;
  TaskContext* t = start_task("plug", kLoop, &p);
  ASSERT_NE(t, nullptr);
  const std::vector<PluginFunction> kept = g_plugins.functions;
  // 300 entries make index 259 valid, which does not fit in one byte and needs the longer call
  // form.
  g_plugins.functions.assign(300, PluginFunction{0, "", nullptr, 0});
  g_plugins.functions[3].name = "wi_later";
  g_plugins.functions[259].name = "wi_vars";
  struct Case {
    std::vector<std::uint8_t> call;
    const char* func;
  } const cases[] = {{{52, 1, 3}, "wi_later"}, {{79, 0, 3, 1}, "wi_vars"}};
  const std::vector<std::uint8_t> code = p->code;
  TaskState was = t->state;
  for (const Case& c : cases) {
    // Overwrites the start of the loaded program, where instrStart 0 points; the saved copy is put
    // back after the loop.
    std::copy(c.call.begin(), c.call.end(), p->code.begin());
    t->state = TaskState::Wait;
    t->instrStart = 0;
    TasksDialog d(nullptr);
    t->state = was;
    ASSERT_EQ(d.list()->topLevelItemCount(), 1);
    EXPECT_EQ(d.list()->topLevelItem(0)->text(4), c.func);
  }
  p->code = code;
  g_plugins.functions = kept;
}

// What the tester names: a plug-in function before the builtin that called it.
TEST_F(TasksTest, EngineCallingNamesTheRunningCall) {
  const std::vector<PluginFunction> kept = g_plugins.functions;
  g_plugins.functions.assign(4, PluginFunction{0, "", nullptr, 0});
  g_plugins.functions[3].name = "wi_later";
  struct Case {
    int builtin, plugin;
    const char* name;
  } const cases[] = {{-1, -1, ""}, {builtin_slot("kb_get"), -1, "kb_get"}, {builtin_slot("kb_get"), 3, "wi_later"}};
  // An index of -1 means that no such call is running. In the last case both are set and the
  // plug-in's name wins.
  for (const Case& c : cases) {
    g_call.current = c.builtin;
    g_plugins.current = c.plugin;
    EXPECT_EQ(engine_calling(), c.name);
  }
  g_call.current = g_plugins.current = -1;
  g_plugins.functions = kept;
}

TEST_F(TasksTest, SelectedTaskShowsTheTimeSinceItsTimerStart) {
  TaskContext* t = start_task("timed", kLoop);
  ASSERT_NE(t, nullptr);
  // Builds a new dialog for each look, so the line is made from the task's state at that moment.
  auto selected_line = [] {
    TasksDialog d(nullptr);
    d.list()->topLevelItem(0)->setSelected(true);
    return d.selection_line();
  };
  EXPECT_FALSE(selected_line().contains("timer")) << selected_line().toStdString();
  ASSERT_TRUE(TimerOnPymStart());
  // Dispatches tmr_start by hand as if the task had called it: the builtin works on the current
  // task, so t takes that place for the call only.
  TaskContext* cur = g_cur_task;
  g_cur_task = t;
  g_call.number = builtin_slot("tmr_start");
  g_call.argc = 0;
  bi_dispatch();
  g_cur_task = cur;
  // Whole seconds of the engine's tick: a second's boundary between the
  // start and the look counts one.
  const QString line = selected_line();
  EXPECT_TRUE(line.endsWith(", timer 0 s") || line.endsWith(", timer 1 s")) << line.toStdString();
}

}  // namespace
