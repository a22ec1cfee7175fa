// A debugging run's windows fed as the runtime would feed them: the task list
// of one task running loop.kx, then stops on its lines; the server's calls
// and the run-control commands recorded.
#pragma once
#include <QKeyEvent>
#include <QTest>

#include "debugwin_fixture.h"
#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/debug_windows.h"
#include "debugwinqt/tasks_window.h"
#include "debugwinqt/watch_window.h"
#include "kx/kxfile.h"
#include "qeltest/gui.h"

namespace dwtest {

class RecordingControl : public RunControl {
 public:
  std::int32_t Command(DebugCommand command, std::int32_t task) override {
    commands.push_back({command, task});
    return result;
  }
  std::int32_t result = 0;
  std::vector<std::pair<DebugCommand, std::int32_t>> commands;
};

class DebugRunWindows : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    calls.values = {{kVarI, u"3"}, {kVarName, u"abc"}};
    path = dir.WriteProgram();
    windows = std::make_unique<DebugWindows>(nullptr, calls, control);
  }
  void TearDown() override {
    windows.reset();
    GuiTest::TearDown();
  }
  void TaskList(std::int32_t state, std::int32_t stopOffset = 0) {
    windows->OnTaskList({{std::u16string(path.begin(), path.end())},
                         {{0, state, stopOffset + kdm::kPausedOffsetBias}}});
  }
  int Offset(int line) {
    int offset = -1;
    EXPECT_TRUE(windows->Run().TaskKxFile(0)->SourceToOffset(kLoop, line, offset));
    return offset;
  }
  void StopAt(int line) { windows->OnTaskStopped(kdm::kTypeStop, {0, Offset(line), 1}); }
  // The point of the first occurrence of 'word' on a 1-based line.
  QPoint WordPoint(DebugSourceView& view, int line, const std::u16string& word) {
    std::u16string_view text = view.GetSourceDoc()->LineText(line - 1);
    int col = static_cast<int>(text.find(word));
    return view.PosToPoint({col + 1, line - 1}) + QPoint(1, 2);
  }
  static void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
  }

  ProgramDir dir;
  std::string path;
  RecordingCalls calls;
  RecordingControl control;
  std::unique_ptr<DebugWindows> windows;
};

}  // namespace dwtest
