// The engine's log: a write that fails (here the file-size limit, as a full
// disk would) is reported where someone sees it, a line in the console in
// the error colour and the log's own box, once until a write succeeds
// again; and lines of any length are written whole by every writer.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/console.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "engine_fixture.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "plugin_exports.h"
#include "velim/client_exports.h"

namespace {

struct Reports {
  std::string errorCells;           // the console's text in the error colour
  std::vector<std::string> boxes;   // the boxes shown, caption and text
};

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The report names the file, what was written of what was wanted, and errno.
bool is_report(const std::string& text) {
  const std::size_t at = text.find("QEL.log write=0 chars expected ");
  return at != std::string::npos && text.find("[raw_write]", at) != std::string::npos &&
         text.find("errno=27", at) != std::string::npos;
}

std::string cells_in(std::uint8_t attr) {
  std::string text;
  for (const ConsoleCell& c : console().cells())
    if (c.attr == attr) text += static_cast<char>(c.ch);
  return text;
}

// One engine per process: the log fails twice under a limit of the size it
// has, then the limit goes.
class LogWriteFailure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    start_engine_in_process(run_, "[GUI]\nStopIfNoTasks=0\n[Log]\nBuffer=1\n");
    plat::SetMessageBoxHook([](const std::string& text, const std::string& caption, UINT) {
      reports_.boxes.push_back(caption + ": " + text);
      return IDOK;
    });
    plat::IgnoreFileSizeSignal();
    log_printf("before the limit\n");
    log_flush_all();
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(run_.read("QEL.log").size());
    ::setrlimit(RLIMIT_FSIZE, &limit);
    for (const char* line : {"past the limit\n", "still past it\n"}) {
      log_printf("%s", line);
      log_flush_all();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    plat::SetMessageBoxHook({});
    reports_.errorCells = cells_in(kAttrError);
  }

  static RunDir run_;
  static Reports reports_;
};

RunDir LogWriteFailure::run_;
Reports LogWriteFailure::reports_;

TEST_F(LogWriteFailure, TheConsoleShowsItOnceInTheErrorColour) {
  EXPECT_TRUE(is_report(reports_.errorCells)) << "console text in the error colour: " << reports_.errorCells;
  EXPECT_EQ(count(reports_.errorCells, "[raw_write]"), 1) << reports_.errorCells;
}

TEST_F(LogWriteFailure, TheLogsBoxShowsItOnce) {
  ASSERT_EQ(reports_.boxes.size(), 1u) << "the second failed write is not reported again";
  EXPECT_TRUE(is_report(reports_.boxes[0])) << reports_.boxes[0];
}

// Long lines, past any buffer the writers once had, each followed by a short
// one: every line is whole and ends where it should, with nothing glued to it.
TEST_F(LogWriteFailure, LinesOfAnyLengthAreWrittenWhole) {
  const std::string text(5000, 'x');
  struct Case {
    const char* writer;
    std::function<void()> write;
    std::string line;
  } const cases[] = {
      {"log_printf", [&] { log_printf("%s\n", text.c_str()); }, text},
      {"log_error", [&] { log_error("%s", text.c_str()); }, "@E " + text},
      {"log_warning", [&] { log_warning("%s", text.c_str()); }, "@W " + text},
      {"trace_printf", [&] { trace_printf("@T %s\n", text.c_str()); }, "@T " + text},
      {"the device layer's writer", [&] { OvGetLogWritef()("@D %s\n", text.c_str()); }, "@D " + text},
      // A plug-in's line is cut at 254 characters, its line end kept.
      {"a plug-in's pymlog", [&] { pymlog("%s", text.c_str()); }, std::string(254, 'x')},
  };
  for (const Case& c : cases) {
    c.write();
    log_printf("after %s\n", c.writer);
  }
  log_flush_all();
  std::vector<std::string> lines;
  std::istringstream log(run_.log());
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    const std::string after = std::string("after ") + c.writer;
    std::size_t at = 0;
    while (at < lines.size() && !lines[at].ends_with(after)) ++at;
    ASSERT_LT(at, lines.size()) << "no line ending in '" << after << "'";
    ASSERT_GT(at, 0u);
    EXPECT_TRUE(lines[at - 1].ends_with(" " + c.line)) << "the line before: " << lines[at - 1].size() << " characters";
    EXPECT_LT(lines[at].size(), 60u) << "a line glued to the long one";
  }
}

}  // namespace
