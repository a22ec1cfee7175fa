// A program editor window over a file of a temporary project folder, with a
// stand-in for the main frame that records the builds asked for.
#pragma once
#include <QKeyEvent>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "progeditqt/program_edit_view.h"
#include "qeltest/gui.h"

namespace petest {

// Never busy and with each file in the project, so a .ks title always has its build commands
// enabled. Calls are recorded for the tests to inspect, and nothing is built or saved.
class HostDouble : public ProgramEditHost {
 public:
  const wb::TextColors& Colours() override { return colours; }
  bool Busy() override { return false; }
  bool ProjectOpen() override { return true; }
  bool ProjectHasFile(const std::string&) override { return true; }
  void Build(AppCommand command, const std::string& title) override { builds.push_back({command, title}); }
  void ShowPosition(const QString& text) override { position = text; }
  void SaveAs(ProgramDoc& doc) override { savesAs.push_back(&doc); }
  void EditorOptions() override { ++editorOptions; }
  void ShowHelp() override { ++helps; }
  // Records the request even when it refuses it, so a test can tell a refused toggle from one
  // never sent.
  bool ToggleBreakpoint(const std::string& path, int line) override {
    toggles.push_back({path, line});
    return line != kNoStatementLine;
  }
  bool HasBreakpoint(const std::string&, int line) override { return line == kBreakpointLine; }

  static constexpr int kBreakpointLine = 4, kNoStatementLine = 6;

  wb::TextColors colours = wb::TextColors::Defaults(0xFFFFFF);
  std::vector<std::pair<AppCommand, std::string>> builds;
  std::vector<ProgramDoc*> savesAs;
  int editorOptions = 0;
  int helps = 0;
  std::vector<std::pair<std::string, int>> toggles;
  QString position;
};

class ProgramEditTest : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    char tmpl[] = "/tmp/progedit_gui.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  // The view goes before the document it refers to. Permissions are restored next, because a test
  // may have made a file read-only; the folder comes first so that its entries can be listed and
  // changed.
  void TearDown() override {
    view.reset();
    doc.reset();
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    for (auto& f : std::filesystem::directory_iterator(dir))
      std::filesystem::permissions(f.path(), std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
    GuiTest::TearDown();
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir / name).string();
    // Binary mode keeps the bytes as given, and the temporary stream is closed before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Any .err file has to be written before this call, because InitialUpdate reads it. Waiting for
  // exposure lets tests use positions and grab pixels from a window that is really shown.
  ProgramEditView& Open(const std::string& path) {
    doc = std::make_unique<ProgramDoc>();
    EXPECT_TRUE(doc->OnOpenDocument(path));
    view = std::make_unique<ProgramEditView>(*doc, host);
    view->resize(640, 360);
    view->InitialUpdate();
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return *view;
  }
  // Sends the press straight to the view, with no modifiers, and returns once it is handled.
  // Typing needs the text as well as the key.
  void Key(int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(view.get(), &press);
  }

  std::filesystem::path dir;
  HostDouble host;
  std::unique_ptr<ProgramDoc> doc;
  std::unique_ptr<ProgramEditView> view;
};

// Fifteen numbered lines.
inline std::string Lines() {
  std::string text;
  // Line n of the text holds the number n, which is line n - 1 in the view.
  for (int i = 1; i <= 15; ++i) text += "  pymlog(" + std::to_string(i) + ");\n";
  return text;
}

}  // namespace petest
