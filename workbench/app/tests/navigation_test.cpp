// From an Output line to the source line it names, through a finder double
// that records what the navigation asked, and through the main window's.
#include "main_frame.h"
#include "wbshell/error_line.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

struct Finder : wb::DocumentFinder {
  std::vector<std::string> open;  // paths of the open documents
  std::vector<wb::DocType> types;
  std::vector<std::string> log;
  int FindOpen(wb::DocType type, const std::string& file) override {
    log.push_back("find " + file);
    for (std::size_t i = 0; i < open.size(); ++i)
      if (types[i] == type && open[i] == file) return static_cast<int>(i);
    return -1;
  }
  int Open(const std::string& path, wb::DocType type) override {
    log.push_back(std::string(type == wb::DocType::Program ? "open program " : "open function ") + path);
    open.push_back(path);
    types.push_back(type);
    return static_cast<int>(open.size() - 1);
  }
  void GotoLine(int document, int line) override {
    log.push_back("goto " + open[static_cast<std::size_t>(document)] + " " + std::to_string(line));
  }
};

using Navigation = WorkbenchTest;

TEST_F(Navigation, ErrorLinesLeadToTheirSourceLine) {
  Write("proj/main.ks", "x");
  Write("my.proj/main.ks", "x");
  const std::string p = Path("proj/main.ks"), m = Path("my.proj/main.ks");
  // The program name is the text before the first ".": under the test's
  // folder (no "." in it) that is the program itself.
  const std::string myProgram = dir_ + "/my.ks";
  struct Case {
    std::string line, directory;
    std::vector<std::string> log;
  } cases[] = {
      {p + "(12) : Error: unknown name", "", {"find " + p, "open program " + p, "goto " + p + " 11"}},
      // A "." in a folder name misses the program and opens the file as a function.
      {m + "(3) Error: x", "", {"find " + myProgram, "find " + m, "open function " + m, "goto " + m + " 2"}},
      {"main.ks(abc) Error: y", Path("proj"), {"find " + p, "open program " + p, "goto " + p + " -1"}},
      // A name that is not in the folder is looked for by its name alone.
      {"gone.ks(2) Error: y", Path("proj"), {"find gone.ks"}},
      {p + "(12) : Warning: unused", "", {}},
      {Path("gone.ks(1) Error: z"), "", {"find " + Path("gone.ks")}},
  };
  for (const Case& c : cases) {
    Finder finder;
    wb::GoToErrorLine(c.line, c.directory, finder);
    EXPECT_EQ(finder.log, c.log) << c.line;
  }
}

TEST_F(Navigation, AnOpenProgramIsActivatedNotOpenedAgain) {
  Write("proj/main.ks", "x");
  Finder finder;
  finder.open = {Path("proj/main.ks")};
  finder.types = {wb::DocType::Program};
  // The line's name in another case is the file the folder holds.
  ASSERT_TRUE(wb::GoToErrorLine(Path("proj/MAIN.ks(4) Error: e"), "", finder));
  EXPECT_EQ(finder.log.back(), "goto " + Path("proj/main.ks") + " 3");
  EXPECT_EQ(finder.open.size(), 1u);
}

// The main window's documents: an error in main.ks goes to main.ks, never to
// an open domain.ks or to another folder's main.ks, whose paths merely hold
// the name; a bare name (the build's error marks) matches the file name.
TEST_F(Navigation, AnErrorGoesToTheOpenFileItNamesAndNoOtherThatHoldsTheName) {
  for (const char* name : {"proj/main.ks", "proj/domain.ks", "other/main.ks"}) Write(name, "x");
  wb::CMainFrame* frame = Start().frame();
  wb::ProgramDocument* domain = frame->OpenDocument(Path("proj/domain.ks"), wb::DocType::Program);
  ASSERT_NE(domain, nullptr);
  ASSERT_NE(frame->OpenDocument(Path("other/main.ks"), wb::DocType::Program), nullptr);
  EXPECT_EQ(frame->FindDocument(wb::DocType::Program, "domain.ks"), domain);
  EXPECT_EQ(frame->FindDocument(wb::DocType::Program, "ain.ks"), nullptr);
  EXPECT_EQ(frame->FindDocument(wb::DocType::Function, "domain.ks"), nullptr);

  editorCalls_->clear();
  ASSERT_TRUE(frame->GoToError("main.ks(3) : Error: x", Path("proj")));
  ASSERT_EQ(editorCalls_->size(), 1u);
  EXPECT_EQ(editorCalls_->back().path, Path("proj/main.ks"));
  EXPECT_EQ(editorCalls_->back().line, 2);
  ASSERT_EQ(frame->documents().size(), 3u) << "main.ks opened beside the other two";

  // Once open, the same line goes to it again without a second window.
  ASSERT_TRUE(frame->GoToError("main.ks(5) : Error: y", Path("proj")));
  EXPECT_EQ(editorCalls_->back().path, Path("proj/main.ks"));
  EXPECT_EQ(editorCalls_->back().line, 4);
  EXPECT_EQ(frame->documents().size(), 3u);
}

}  // namespace
}  // namespace wbtest
