// Debugger output switch, the message-box hook and the pointer probe.
#include "platform/debug.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// Exercises the debugging helpers: the environment switch for debugger output, the replaceable
// message-box hook, the memory probes and the event report. Text meant for a person is observed by
// capturing stderr, and the hook is process-wide, so the test that installs one takes it out
// again. The probe tests build pages with known protection through mmap and mprotect and ask about
// ranges that touch or cross their edges, where a direct access would end the test program.
TEST(DebugOutput, OnlyWhenSwitchedOn) {
  const std::pair<const char*, std::string> cases[] = {
      {nullptr, ""}, {"0", ""}, {"yes", ""}, {"1", "trace line\nwide \xC3\xA9\n"}};
  // The variable changes between rounds of one process, so the switch has to follow its current
  // value; "1" turns output on, while "yes" and "0" do not.
  for (const auto& [value, expected] : cases) {
    if (value) setenv("QEL_DEBUG_OUTPUT", value, 1);
    else unsetenv("QEL_DEBUG_OUTPUT");
    testing::internal::CaptureStderr();
    OutputDebugString("trace line\n");
    OutputDebugStringW(u"wide \u00e9\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << (value ? value : "unset");
  }
  unsetenv("QEL_DEBUG_OUTPUT");
}

TEST(MessageBox, DefaultButtonOfEachType) {
  // A default-button number beyond the buttons present falls back to the first one: MB_YESNO has
  // two, so MB_DEFBUTTON3 gives IDYES.
  const std::pair<UINT, int> cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_OK | MB_DEFBUTTON3, IDOK},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},
  };
  for (const auto& [type, button] : cases) EXPECT_EQ(plat::DefaultButton(type), button) << std::hex << type;
}

TEST(MessageBox, DefaultHookWritesTextAndAnswersDefault) {
  testing::internal::CaptureStderr();
  int r = MessageBox(0, "Disk is full", "Recorder", MB_YESNO | MB_DEFBUTTON2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, IDNO);
  EXPECT_NE(err.find("Recorder"), std::string::npos);
  EXPECT_NE(err.find("Disk is full"), std::string::npos);
}

TEST(MessageBox, InstalledHookAnswersAndIsRestored) {
  std::vector<std::string> seen;
  // The hook captures 'seen' by reference, so it must be uninstalled before this test returns.
  auto previous = plat::SetMessageBoxHook([&](const std::string& text, const std::string& caption, UINT type) {
    seen.push_back(caption + "|" + text + "|" + std::to_string(type));
    return IDCANCEL;
  });
  EXPECT_FALSE(previous);
  EXPECT_TRUE(plat::MessageBoxHookInstalled());
  // Without the hook MB_RETRYCANCEL would answer IDRETRY, so IDCANCEL shows that the hook decided.
  EXPECT_EQ(MessageBox(0, "Retry?", "Dialer", MB_RETRYCANCEL), IDCANCEL);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Dialer|Retry?|5");
  // Installing nullptr removes the hook and hands back the one that was set.
  auto mine = plat::SetMessageBoxHook(nullptr);
  EXPECT_TRUE(mine);
  EXPECT_FALSE(plat::MessageBoxHookInstalled());
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(0, "x", "y", MB_OK), IDOK);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen.size(), 1u);
}

TEST(IsReadable, ProbesWithoutFaulting) {
  const long page = sysconf(_SC_PAGESIZE);
  auto* mem = static_cast<char*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  // Leaves two readable pages followed by one that allows no access.
  ASSERT_EQ(mprotect(mem + 2 * page, page, PROT_NONE), 0);
  int local = 0;
  struct Case {
    const void* p;
    std::size_t size;
    bool readable;
  };
  // The third range starts on the last byte of page 0 and is page + 1 long, so it ends exactly
  // where the closed page begins; the fourth reaches one byte into it. An empty range passes even
  // at nullptr. The last one starts five bytes below the top of the address space, so adding 16
  // wraps round to 11.
  const Case cases[] = {
      {&local, sizeof local, true},
      {mem, std::size_t(2 * page), true},
      {mem + page - 1, std::size_t(page) + 1, true},
      {mem + 2 * page - 1, 2, false},
      {mem + 2 * page, 1, false},
      {mem, std::size_t(3 * page), false},
      {nullptr, 1, false},
      {nullptr, 0, true},
      {reinterpret_cast<void*>(~std::uintptr_t{0} - 4), 16, false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::IsReadable(c.p, c.size), c.readable) << c.p << " + " << c.size;
  munmap(mem, 3 * page);
  EXPECT_FALSE(plat::IsReadable(mem, 1)) << "unmapped";
}

TEST(IsWritable, ProbesWithoutFaultingOrChanging) {
  const long page = sysconf(_SC_PAGESIZE);
  auto* mem = static_cast<char*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  // The pattern has to be written before the protection changes; it later shows that probing
  // altered nothing.
  for (long i = 0; i < 3 * page; ++i) mem[i] = static_cast<char>(i * 7);
  ASSERT_EQ(mprotect(mem + page, page, PROT_READ), 0);
  ASSERT_EQ(mprotect(mem + 2 * page, page, PROT_NONE), 0);
  struct Case {
    void* p;
    std::size_t size;
    bool writable;
  };
  const Case cases[] = {
      {mem, std::size_t(page), true},        {mem + 10, 5, true},
      {mem + page - 1, 2, false},            {mem + page, 1, false},
      {mem + 2 * page, 1, false},            {nullptr, 1, false},
      {mem + page, 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::IsWritable(c.p, c.size), c.writable) << c.p << " + " << c.size;
  // Stops after two pages because reading the third would fault.
  for (long i = 0; i < 2 * page; ++i) ASSERT_EQ(mem[i], static_cast<char>(i * 7)) << i;
  munmap(mem, 3 * page);
}

// A child of fork probes its own memory, not its parent's.
TEST(IsReadable, ProbesTheChildAfterAFork) {
  EXPECT_TRUE(plat::IsReadable(&errno, sizeof errno));   // the probe has run in this process
  const long page = sysconf(_SC_PAGESIZE);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Mapped after the fork, this page exists in the child alone, so a probe still tied to the
    // parent would report it unreadable.
    void* mem = mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // The verdict travels as the exit status, and _exit keeps the child from running the parent's
    // test teardown.
    _exit(mem != MAP_FAILED && plat::IsReadable(mem, 1) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Has no expectation of its own: it passes when the call returns.
TEST(ReportEvent, WritesWithoutFailing) {
  plat::ReportEvent("qel-test", plat::EventLogType::Information, "platform debug test");
}

}  // namespace
