// Widget test fixture.
#include "ui_fixture.h"

#include "engine/log.h"
#include "engine/task.h"
#include "engine/text.h"
#include "host_window.h"
#include "platform/ini.h"
#include "settings/settings.h"
#include "ui_boxes.h"

// Prepares each test with a run directory of its own and replaces the file chooser and the stop
// request by recorders. File choices are handed out from the front of files, and an empty string
// once none are left. The engine is not started here: a test calls start_engine(), or start_task()
// does it on first use.
void UiTest::SetUp() {
  GuiTest::SetUp();
  dir = std::make_unique<RunDir>();
  ui::set_file_hook([this](const QString&) {
    if (files.empty()) return QString();
    QString f = files.front();
    files.erase(files.begin());
    return f;
  });
  set_stop_hook([this](int code, const char* reason) { stops.emplace_back(code, reason); });
}

// The hooks capture this, so they are removed before the fixture goes away. The engine parts are
// stopped only if start_engine() completed, with the log last.
void UiTest::TearDown() {
  if (started) {
    ProgOnPymStop();
    TaskOnPymStop();
    LogOnPymStop();
  }
  ui::set_file_hook(nullptr);
  set_stop_hook(nullptr);
  GuiTest::TearDown();
}

void UiTest::start_engine(const std::string& pym) {
  start_engine_in_process(*dir, pym);
  ASSERT_TRUE(ProgOnPymStart());
  started = true;
}

std::string UiTest::setting(const std::string& section, const std::string& key) const {
  return plat::IniGet(dir->path("app.pym"), section, key, "");
}

TaskContext* UiTest::start_task(const char* name, const char* source, LoadedProgram** program) {
  if (!started) start_engine("[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=8\n");
  std::string kx = dir->compile(name, source);
  LoadedProgram* p = nullptr;
  TaskContext* t = nullptr;
  // Both calls return 0 on success, and MakeTask() runs only once the program has been loaded.
  if (load_program(u16(kx.c_str()), &p) != 0 || MakeTask(p, &t, -1) != 0) {
    ADD_FAILURE() << "cannot start a task of " << kx;
    return nullptr;
  }
  if (program) *program = p;
  return t;
}
