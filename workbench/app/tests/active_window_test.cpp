// The main menu while a program window is the active one: its Compile, Run
// and Debug Application and Editor Options act on that window, as the
// window's own menu does, and the status bar shows its caret position.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "build_controller.h"
#include "main_frame.h"
#include "program_editors.h"
#include "progeditqt/program_edit_view.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

class ActiveWindow : public WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    // The installation's programs are this build's.
    std::filesystem::create_directory_symlink(std::string(getenv("QEL_BUILD_DIR")) + "/bin", Path("bin"));
  }
  // The project Sales with main.ks and util.fun, the real editor registered.
  wb::CMainFrame* StartEditing() {
    wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks", "util.fun"})});
    Write("proj/Sales.pym", "[AutoStart]\n");
    app.project()->SetSettingsFilename("Sales.pym");
    wb::SetEditors(std::make_unique<wb::CProgramEditors>(app));
    return app.frame();
  }
  // The item as the menu shows it: its state refreshed as on opening.
  QAction* Item(int command) {
    app_->frame()->UpdateCommands();
    return app_->frame()->action(command);
  }
};

TEST_F(ActiveWindow, TheApplicationCommandsFollowTheActiveProgramWindow) {
  wb::CMainFrame* frame = StartEditing();
  EXPECT_FALSE(Item(wb::kCmdCompileApplication)->isEnabled()) << "no window, nothing selected in the tree";
  EXPECT_FALSE(Item(wb::kCmdEditorOptions)->isEnabled());

  ASSERT_NE(Open("proj/main.ks"), nullptr);
  struct Expected {
    int command;
    const char* text;
  };
  for (const Expected& e : {Expected{wb::kCmdCompileApplication, "C&ompile main.ks"},
                            Expected{wb::kCmdRunApplication, "R&un main.ks"},
                            Expected{wb::kCmdDebugApplication, "D&ebug main.ks"}}) {
    EXPECT_TRUE(Item(e.command)->isEnabled()) << e.text;
    EXPECT_EQ(Item(e.command)->text(), e.text);
  }
  ASSERT_NE(Open("proj/util.fun"), nullptr);
  EXPECT_FALSE(Item(wb::kCmdCompileApplication)->isEnabled()) << "a function file has no application";
  EXPECT_EQ(Item(wb::kCmdCompileApplication)->text(), "C&ompile Application");
  EXPECT_TRUE(Item(wb::kCmdEditorOptions)->isEnabled());

  // Editor Options from the main menu, as from the window's.
  qeltest::when_modal([&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Editor Options");
    ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(w, "tabSize"), "3"));
    static_cast<QDialog*>(w)->accept();
  });
  Item(wb::kCmdEditorOptions)->trigger();
  EXPECT_EQ(frame->editorSettings().tabSize, 3);

  // Compile from the main menu builds the active window's program.
  frame->Activate(frame->FindDocument(wb::DocType::Program, "main.ks"));
  QAction* compile = Item(wb::kCmdCompileApplication);
  ASSERT_TRUE(compile->isEnabled());
  compile->trigger();
  wb::CBuildController& build = *app_->build();
  ASSERT_TRUE(qeltest::wait_for([&] { return !build.driver().busy() && !build.sequence().active(); }, "the compile",
                                30000));
  EXPECT_TRUE(std::filesystem::exists(Path("proj/main.kx")));
  EXPECT_FALSE(std::filesystem::exists(Path("proj/util.kx")));
}

TEST_F(ActiveWindow, TheCaretPositionFollowsTheActiveWindow) {
  wb::CMainFrame* frame = StartEditing();
  auto* pane = qeltest::find<QLabel>(frame, "pane1");
  ProgramEditView* main = Open("proj/main.ks");
  ASSERT_NE(main, nullptr);
  QTest::keyClick(main, Qt::Key_Down);
  QTest::keyClick(main, Qt::Key_End);
  EXPECT_EQ(pane->text(), "Ln 2, Col 11");
  ASSERT_NE(Open("proj/util.fun"), nullptr);
  EXPECT_EQ(pane->text(), "Ln 1, Col 1");
  frame->Activate(frame->FindDocument(wb::DocType::Program, "main.ks"));
  EXPECT_EQ(pane->text(), "Ln 2, Col 11") << "main.ks's caret, now its window is the active one";
}

}  // namespace
}  // namespace wbtest
