// The console and keyboard builtins in the stand-alone engine without a
// display: keys come as key messages to the engine window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "engine_fixture.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

HWND find_monitor(int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (HWND w = FindWindow("PYMMONITOR", "QEL Monitor")) return w;
    Sleep(20);
  }
  return 0;
}

const char* kEditor = R"(program
  vid_clear();
  vid_cur_pos(2, 3);
  vid_set_attr(14, 1);
  vid_print("Name:");
  pymlog("edit ", kb_edit(5, 10, 8, 2, "abc"));
  while (kb_qsize() eq 0)
    sleep(1);
  endwhile
  pymlog("queued ", kb_qsize());
  pymlog("code ", kb_getx());
  pymlog("char ", kb_get());
  pymlog("@Lonly in the log");
endprogram
)";

// Key-down only: the engine may stop as soon as the last key is taken. The
// editor may take its keys from the queue or as they come; the key after
// Enter may come after the editor has returned, so the program waits for it
// to be queued before asking the queue.
void key(HWND w, unsigned vk) { EXPECT_TRUE(PostMessage(w, 0x0100, vk, 0)); }

TEST(ConsoleRun, KeyMessagesFeedTheFieldEditorAndTheQueue) {
  RunDir d;
  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  d.write("app.pym", "[AutoStart]\nKXProgram1=editor.kx\n[GUI]\nStopIfNoTasks=1\n");
  d.compile("editor", kEditor);
  void* engine = d.start(host_path(), {"app.pym"});
  ASSERT_NE(engine, nullptr);
  HWND w = find_monitor(10000);
  ASSERT_NE(w, 0u);
  for (unsigned vk : {0x27u, 0x27u, 0x27u, unsigned('X'), 0x0Du, unsigned('A')}) key(w, vk);
  ASSERT_EQ(d.wait(engine, 20000), 0) << d.log();
  std::vector<std::string> lines = task_lines(d.log());
  std::vector<std::string> want = {"edit abcx", "queued 1", "code 1e61", "char a", "@Lonly in the log"};
  ASSERT_GE(lines.size(), want.size()) << d.log();
  lines.resize(want.size());
  EXPECT_EQ(lines, want) << d.log();
}

TEST(ConsoleRun, PymlogOfTheRealHostWritesAStampedTaskLine) {
  RunDir d;
  d.write("app.pym", "[AutoStart]\nKXProgram1=hello.kx\n[GUI]\nStopIfNoTasks=1\n");
  d.compile("hello", "program\n  pymlog(\"Hello, \", \"world\");\n  pymlog(\"@Ebad\");\nendprogram\n");
  EXPECT_EQ(d.run(host_path(), {"app.pym"}), 0);
  std::string log = d.log();
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\d{6} \d{6}\.\d\d hello:[0-9a-f]{4}\[0\] Hello, world\n)")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(hello:[0-9a-f]{4}\[0\] @Ebad\n)"))) << log;
}

}  // namespace
