// Registered window messages and global atoms shared between processes.
#include "window_support.h"

#include "platform/error.h"
#include "testing/waits.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

class Atoms : public ::testing::Test {
 protected:
  test::TempRunDir run_;
};

// Runs 'fn' in a child process and returns what it returned; a child that
// does not answer fails the test and is ended.
unsigned InChild(const std::function<unsigned()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) return ~0u;
  qeltest::Child child(fork());
  if (child.pid() == 0) {
    const unsigned v = fn();
    [[maybe_unused]] auto n = write(fds[1], &v, sizeof v);
    _exit(0);
  }
  close(fds[1]);
  const unsigned v = qeltest::Bounded(
      [fd = fds[0]] {
        unsigned got = ~0u;
        return read(fd, &got, sizeof got) == sizeof got ? got : ~0u;
      },
      "the child's answer", [&] { child.Kill(); });
  close(fds[0]);
  child.Wait("the child's end");
  return v;
}

TEST_F(Atoms, RegisteredMessageIsTheSameInEveryProcess) {
  const unsigned child = InChild([] { return RegisterWindowMessage("QEL_TEST_FIRST"); });
  const UINT here = RegisterWindowMessage("qel_test_first");   // names ignore case
  EXPECT_EQ(here, child);
  EXPECT_GE(here, 0xC000u);
  EXPECT_LE(here, 0xFFFFu);
  const UINT second = RegisterWindowMessage("QEL_TEST_SECOND");
  EXPECT_NE(second, here);
  EXPECT_EQ(InChild([] { return RegisterWindowMessage("QEL_TEST_SECOND"); }), second);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(Atoms, GlobalAtomIsSharedAndCounted) {
  const ATOM a = GlobalAddAtom("Caller Name");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(InChild([] { return unsigned(GlobalFindAtom("CALLER NAME")); }), a);
  EXPECT_EQ(InChild([] { return unsigned(GlobalAddAtom("caller name")); }), a);   // count 2
  char buf[256];
  EXPECT_EQ(GlobalGetAtomName(a, buf, sizeof buf), 11u);
  EXPECT_STREQ(buf, "Caller Name");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("Caller Name"), a);   // one reference left
  EXPECT_EQ(InChild([] { return unsigned(GlobalDeleteAtom(GlobalFindAtom("Caller Name"))); }), 0u);
  EXPECT_EQ(GlobalFindAtom("Caller Name"), 0);
  EXPECT_EQ(GlobalGetAtomName(a, buf, sizeof buf), 0u);
  EXPECT_EQ(GlobalDeleteAtom(a), a);   // no longer there
}

TEST_F(Atoms, TextIsTruncatedToTheBuffer) {
  const ATOM a = GlobalAddAtom("0123456789");
  char buf[5];
  EXPECT_EQ(GlobalGetAtomName(a, buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "0123");
  GlobalDeleteAtom(a);
}

TEST_F(Atoms, IntegerAtoms) {
  struct Case {
    const char* name;
    ATOM want;
  };
  const Case cases[] = {{"#123", 123}, {"#1", 1}, {"#49151", 0xBFFF}, {"#49152", 0}, {"#0", 0}};
  for (const auto& c : cases) EXPECT_EQ(GlobalAddAtom(c.name), c.want) << c.name;
  char buf[16];
  EXPECT_EQ(GlobalGetAtomName(123, buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "#123");
  EXPECT_EQ(GlobalDeleteAtom(123), 0);
  EXPECT_EQ(GlobalFindAtom("#77"), 77);
  const ATOM s = GlobalAddAtom("#12ab");   // not a number: a string atom
  EXPECT_GE(s, 0xC000);
  GlobalDeleteAtom(s);
}

TEST_F(Atoms, FreedNumbersAreReused) {
  const ATOM a = GlobalAddAtom("first");
  const ATOM b = GlobalAddAtom("second");
  EXPECT_NE(a, b);
  GlobalDeleteAtom(a);
  EXPECT_EQ(GlobalAddAtom("third"), a);
  GlobalDeleteAtom(a);
  GlobalDeleteAtom(b);
}

// A table is rewritten in place while it fits a page and replaced by a new
// file beyond; either way every process sees every change, also after the
// table's files were removed under a process that keeps them open.
TEST_F(Atoms, TablesOfAnySizeStaySharedAndWhole) {
  struct Case {
    int atoms;
    std::size_t nameLength;
    bool clearRunDir;  // the table's files are removed before the case
  } const cases[] = {{1, 10, false}, {12, 40, false}, {30, 200, false}, {3, 20, false},
                     {40, 250, true}, {2, 8, true},   {60, 100, false}};
  for (const Case& c : cases) {
    if (c.clearRunDir)
      for (const char* f : {"atoms.tab", "atoms.tab.lock"}) std::remove((run_.Path() + "/" + f).c_str());
    std::vector<ATOM> atoms;
    for (int i = 0; i < c.atoms; ++i) {
      std::string name = std::to_string(i) + std::string(c.nameLength, 'n');
      atoms.push_back(GlobalAddAtom(name.c_str()));
      ASSERT_NE(atoms.back(), 0) << i;
    }
    for (int i = 0; i < c.atoms; i += 7) {
      const std::string name = std::to_string(i) + std::string(c.nameLength, 'n');
      EXPECT_EQ(InChild([&] { return unsigned(GlobalFindAtom(name.c_str())); }), atoms[std::size_t(i)])
          << c.atoms << " atoms of " << c.nameLength;
    }
    // A child takes one away and adds one; the parent sees both.
    EXPECT_EQ(InChild([&] { return unsigned(GlobalDeleteAtom(atoms.back())); }), 0u);
    const unsigned added = InChild([] { return unsigned(GlobalAddAtom("from the child")); });
    EXPECT_EQ(GlobalFindAtom("from the child"), added);
    EXPECT_EQ(GlobalDeleteAtom(ATOM(added)), 0);
    atoms.pop_back();
    char buf[300];
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      ASSERT_EQ(GlobalGetAtomName(atoms[i], buf, sizeof buf), std::to_string(i).size() + c.nameLength) << i;
      EXPECT_EQ(GlobalDeleteAtom(atoms[i]), 0);
    }
    EXPECT_EQ(GlobalFindAtom("0nnnnnnnn"), 0);
  }
}

TEST_F(Atoms, NamesTooLongAreRefused) {
  EXPECT_EQ(GlobalAddAtom(std::string(256, 'x').c_str()), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_NE(GlobalAddAtom(std::string(255, 'x').c_str()), 0);
}

}  // namespace
