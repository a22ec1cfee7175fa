// The Tasks dialog lists the engine's tasks through the engine window, starts
// new ones and kills them.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "engine/task.h"
#include "engine/text.h"
#include "tasks_dialog.h"
#include "ui_fixture.h"

namespace {

const char* kLoop = "dec\n var i : 8;\nenddec\nprogram\n  while (1)\n    i++;\n  endwhile\nendprogram\n";

class TasksTest : public UiTest {};

TEST_F(TasksTest, ListsStartsAndKillsTasks) {
  start_engine("[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=8\n");
  std::string loop = dir->compile("loop", kLoop);
  std::string spin = dir->compile("spin", kLoop);
  LoadedProgram* p = nullptr;
  ASSERT_EQ(load_program(u16(loop.c_str()), &p), 0);
  TaskContext* t = nullptr;
  ASSERT_EQ(MakeTask(p, &t, -1), 0);

  TasksDialog d(nullptr);
  d.show();
  EXPECT_EQ(d.windowTitle(), "Tasks");
  ASSERT_EQ(d.list()->topLevelItemCount(), 1);
  QTreeWidgetItem* row = d.list()->topLevelItem(0);
  EXPECT_EQ(row->text(0), QString::number(t->number));
  EXPECT_TRUE(row->text(1).endsWith("loop.kx")) << row->text(1).toStdString();
  EXPECT_EQ(row->text(2), task_state_name(static_cast<int>(t->state)));
  EXPECT_EQ(row->text(3), "0x0000");
  EXPECT_EQ(d.selection_line(), "No task selected");

  d.kill();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No task selected.\r\nClick on the task number column to select.");
  EXPECT_EQ(boxes[0].caption, "Kill QEL Task");

  files.push_back(QString::fromStdString(spin));
  d.start_new();
  EXPECT_TRUE(d.selection_line().startsWith("Task ")) << d.selection_line().toStdString();
  EXPECT_TRUE(d.selection_line().endsWith(" started"));
  ASSERT_EQ(d.list()->topLevelItemCount(), 2);
  EXPECT_TRUE(d.list()->topLevelItem(1)->text(1).endsWith("spin.kx"));

  d.list()->topLevelItem(0)->setSelected(true);
  EXPECT_TRUE(d.selection_line().startsWith(QString::asprintf("Task %04x: sp ", t->number)))
      << d.selection_line().toStdString();
  EXPECT_EQ(d.description_line(), "prog");
  boxes.clear();
  boxAnswer = 1;
  d.kill();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QString("Kill task %1, are you sure?").arg(t->number));
  QString result = d.selection_line();
  EXPECT_TRUE(result == QString("Task %1 successfully stopped").arg(t->number) ||
              result == QString("Task %1 scheduled to die upon resume").arg(t->number))
      << result.toStdString();

  files.push_back(dir->path("missing.kx").c_str());
  boxes.clear();
  d.start_new();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Failed to start, see log file");
  EXPECT_EQ(boxes[0].caption, "New QEL Task");
}

}  // namespace
