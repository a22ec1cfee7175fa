// The document windows through the main window with the real editor: the
// save prompts of every way of closing, an untitled save, the runtime log,
// the Edit menu's rules and the print preview's colours.
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QLabel>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <filesystem>

#include "editor/find_dialog.h"
#include "file_dialogs.h"
#include "help_window.h"
#include "main_frame.h"
#include "options_sheet.h"
#include "print_commands.h"
#include "platform/debug.h"
#include "program_editors.h"
#include "progeditqt/program_edit_view.h"
#include "wbshell/document_commands.h"
#include "wbshell/profile.h"
#include "welcome_dialog.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

// Drives the workbench's main window with the real program editor and compares message boxes, file
// bytes and window state after user-like input. A test calls StartEditing, opens files through
// Open, then sends keys or triggers menu commands. Box answers are set beforehand with
// answer_boxes and the questions read back with BoxTexts. A modal dialog is served by a callback
// given to when_modal before the command that raises it, since that command returns only once the
// dialog has ended. Tests that try several answers run them in a loop and end a round with Stop,
// so the next one starts a new application.
constexpr char kProgram[] = "program\nendprogram\n";

class Editing : public WorkbenchTest {
 protected:
  // The project Sales with main.ks, the real editor registered.
  wb::CWorkbenchApp& StartEditing() {
    wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks"})});
    // CProgramEditors is constructed from the application Start returns, which fixes this order;
    // it is registered before a test opens its first file, so that Open yields a ProgramEditView.
    wb::SetEditors(std::make_unique<wb::CProgramEditors>(app));
    return app;
  }
};

// Builds the bytes of a UTF-16 file: the little-endian mark FF FE, then the low byte before the
// high one, so 'p' (0x0070) becomes 70 00. The two bytes are appended as a braced list because the
// zero high byte of a plain letter would end a C string.
std::string Utf16(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
  return bytes;
}

enum class Way { CloseWindow, CloseProject, Exit };

// One round: the route by which the program is closed and the button that answers whatever box
// comes up.
struct PromptCase {
  const char* name;
  Way way;
  int answer;
};

// Three ways of closing times three answers. A round types one letter to modify the program,
// closes it by the chosen route, and then checks the single question, the windows left and the
// file.
TEST_F(Editing, EveryWayOfClosingAModifiedProgramAsksAndCancelKeepsItOpen) {
  const PromptCase cases[] = {
      {"window, cancel", Way::CloseWindow, IDCANCEL}, {"window, no", Way::CloseWindow, IDNO},
      {"window, yes", Way::CloseWindow, IDYES},       {"project, cancel", Way::CloseProject, IDCANCEL},
      {"project, no", Way::CloseProject, IDNO},       {"project, yes", Way::CloseProject, IDYES},
      {"exit, cancel", Way::Exit, IDCANCEL},          {"exit, no", Way::Exit, IDNO},
      {"exit, yes", Way::Exit, IDYES},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.name);
    wb::CWorkbenchApp& app = StartEditing();
    ProgramEditView* view = Open("proj/main.ks");
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view, "x");
    // Boxes from starting and opening are dropped here, so the comparison below sees only what
    // closing asks.
    clear_boxes();
    answer_boxes(c.answer);
    switch (c.way) {
      case Way::CloseWindow: Window(view)->close(); break;
      case Way::CloseProject: app.frame()->action(wb::kCmdCloseProject)->trigger(); break;
      case Way::Exit: app.frame()->action(wb::kCmdExit)->trigger(); break;
    }
    ASSERT_EQ(BoxTexts(), std::vector<QString>{QString::fromStdString("Save changes to " + Path("proj/main.ks") + "?")});
    const bool kept = c.answer == IDCANCEL;
    // The condition groups as (kept || Exit) ? 1 : 0. Cancel keeps the document; after Exit it is
    // still listed even for No and Yes, where only the frame is hidden; closing the window or the
    // project with No or Yes leaves none.
    EXPECT_EQ(app.frame()->documents().size(), kept || c.way == Way::Exit ? 1u : 0u);
    if (c.way == Way::CloseProject) {
      EXPECT_EQ(app.project() != nullptr, kept);
    }
    if (c.way == Way::Exit) {
      EXPECT_EQ(app.frame()->isVisible(), kept);
    }
    // The file starts with bare LF line ends and a save writes CRLF, so this comparison tells an
    // untouched file from a saved one by its line ends as well as by the typed x.
    EXPECT_EQ(Read("proj/main.ks"), c.answer == IDYES ? std::string("xprogram\r\nendprogram\r\n") : kProgram);
    // After Cancel the modified program is still open. Answering No from here on lets a question
    // raised during Stop discard it, where Cancel would refuse to close.
    answer_boxes(IDNO);
    Stop();
  }
}

// Text a command puts in (the window's InsertText) is an edit as a typed one
// is: the program is modified, closing asks, Yes saves the text with it, and
// Undo takes it back.
TEST_F(Editing, InsertedTextIsAnEditThatClosingAsksToSave) {
  for (int answer : {IDYES, IDCANCEL}) {
    SCOPED_TRACE(answer);
    wb::CWorkbenchApp& app = StartEditing();
    ProgramEditView* view = Open("proj/main.ks");
    ASSERT_NE(view, nullptr);
    wb::ProgramDocument* doc = app.frame()->ActiveDocument();
    // The 1 is a zero-based line number: the text goes in front of endprogram, between the two
    // lines of the file, as the saved bytes below show.
    doc->InsertText(0, 1, "  x = 1;\n");
    EXPECT_TRUE(doc->modified());
    clear_boxes();
    answer_boxes(answer);
    Window(view)->close();
    ASSERT_EQ(BoxTexts(), std::vector<QString>{QString::fromStdString("Save changes to " + Path("proj/main.ks") + "?")});
    if (answer == IDYES) {
      EXPECT_EQ(Read("proj/main.ks"), "program\r\n  x = 1;\r\nendprogram\r\n");
    } else {
      EXPECT_EQ(Read("proj/main.ks"), kProgram);
      // Cancel left the window open, so view and doc are still usable. A single Undo has to bring
      // the document back to its unmodified state, not just restore the text.
      QTest::keySequence(view, QKeySequence::Undo);
      EXPECT_FALSE(doc->modified()) << "the insert undone";
    }
    answer_boxes(IDNO);
    Stop();
  }
}

TEST_F(Editing, AModifiedProjectAsksBeforeItIsSaved) {
  for (int answer : {IDCANCEL, IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    wb::CWorkbenchApp& app = StartEditing();
    // Kept so that the No round can compare the whole project file, not just look for the new
    // name.
    const std::string before = Read("proj/Sales.gkp");
    app.project()->compilerPage().strCompile = "other.EXE";
    // The page's field is assigned directly, so the test marks the project as modified itself; the
    // question depends on that mark.
    app.project()->SetModified(true);
    clear_boxes();
    answer_boxes(answer);
    // CloseProject reports whether the project was closed: No and Yes both give true, and only
    // Cancel gives false.
    EXPECT_EQ(app.CloseProject(), answer != IDCANCEL);
    ASSERT_EQ(BoxTexts(), std::vector<QString>{QString::fromStdString("Save changes to " + Path("proj/Sales.gkp") + "?")});
    std::string saved = Read("proj/Sales.gkp");
    std::erase(saved, '\0');  // UTF-16 as ASCII
    EXPECT_EQ(saved.find("other.EXE") != std::string::npos, answer == IDYES);
    if (answer == IDNO) {
      EXPECT_EQ(Read("proj/Sales.gkp"), before);
    }
    answer_boxes(IDNO);
    Stop();
  }
}

TEST_F(Editing, SavingAnUntitledProgramAsksForItsNameAndTheWindowTakesIt) {
  wb::CWorkbenchApp& app = StartEditing();
  wb::ProgramDocument* doc = app.frame()->NewDocument(wb::DocType::Program, "");
  ASSERT_NE(doc, nullptr);
  QWidget* view = doc->view();
  EXPECT_EQ(Window(view)->windowTitle(), "Untitled");
  QTest::keyClicks(view, "program");
  // Registered before the save key is sent, because the key does not return while the dialog is
  // open. A failed ASSERT in here leaves only the callback, not the test.
  qeltest::when_modal([&](QWidget* w) {
    auto* dialog = qobject_cast<wb::CDlgCustomFileSaveAs*>(w);
    ASSERT_NE(dialog, nullptr);
    // Typed into the active dialog, as the user does: until it is active the
    // name field may still take back what the list selects.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(w, "fileNameEdit"),
                                   QString::fromStdString(Path("proj/hello.ks"))));
    dialog->accept();
  });
  QTest::keySequence(view, QKeySequence::Save);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(boxes().empty()) << boxes().front().text.toStdString();
  // Exact bytes: the two-byte mark and seven letters of two bytes, 16 in all, with no line end
  // added after the last line.
  EXPECT_EQ(Read("proj/hello.ks"), Utf16(u"program")) << "a new program's format";
  EXPECT_FALSE(doc->modified());
  EXPECT_EQ(Window(view)->windowTitle(), "hello.ks");
}

// New, QEL Program with a name: the window is titled after the file the
// program was saved to, and keeps its title through later saves.
TEST_F(Editing, ANewNamedProgramIsTitledAfterItsFile) {
  wb::CWorkbenchApp& app = StartEditing();
  qeltest::when_modal([](QWidget* dialog) {
    qeltest::click(dialog, "typeProgram");
    qeltest::click(dialog, "addToProject");
    qeltest::type_text(qeltest::find<QLineEdit>(dialog, "fileName"), "hello");
    qeltest::click(dialog, "ok");
  });
  app.frame()->action(wb::kCmdNew)->trigger();
  // The name was typed without an extension; the document is looked up with .ks, which the New
  // command added.
  wb::ProgramDocument* doc = app.frame()->FindDocument(wb::DocType::Program, "hello.ks");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Window(doc->view())->windowTitle(), "hello.ks");
  // The edit makes the following save a real one, so the title is checked after a second write and
  // not just after the first.
  QTest::keyClicks(doc->view(), "x");
  QTest::keySequence(doc->view(), QKeySequence::Save);
  EXPECT_FALSE(doc->modified());
  EXPECT_EQ(Window(doc->view())->windowTitle(), "hello.ks");
  EXPECT_TRUE(app.frame()->windowTitle().contains("hello.ks")) << app.frame()->windowTitle().toStdString();
}

// F1 and the Help buttons open their own topic's page of the installed
// guide in the workbench's help window: a program window the editor's, the
// Welcome dialog and the options sheet their own, the main window the
// guide's first page.
TEST_F(Editing, HelpOpensTheTopicOfWhereItIsAsked) {
  std::filesystem::create_directories(Path("share/qel"));
  // The built guide is linked in under the test's own directory, so the expected page paths can be
  // formed with Path. QEL_BUILD_DIR has to be set in the environment, as a string cannot be built
  // from a null pointer.
  std::filesystem::create_directory_symlink(std::string(std::getenv("QEL_BUILD_DIR")) + "/share/qel/help",
                                            Path("share/qel/help"));
  const std::string guide = Path("share/qel/help/workbench.html");
  using Page = qelinstall::HelpTarget;
  const Page editor{guide, "writing-and-compiling-a-program"}, welcome{guide, "starting-the-workbench"};
  wb::CWorkbenchApp& app = StartEditing();
  ProgramEditView* view = Open("proj/main.ks");
  ASSERT_NE(view, nullptr);
  // Hides the help window left by an earlier press, makes the given window active, sends F1 to the
  // target and returns the page then shown. It checks with EXPECT because ASSERT cannot be used in
  // a function that returns a value.
  auto press = [](QWidget* window, QWidget* target) {
    if (qthelp::Window()) qthelp::Window()->hide();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));  // shortcuts need an active window
    target->setFocus();
    QTest::keyClick(target, Qt::Key_F1);
    return qthelp::ShownPage();
  };
  EXPECT_EQ(press(app.frame(), view), editor) << "F1 in a program window";
  // With no program window left, F1 has no editor topic to go to, and the expected target is the
  // guide with an empty anchor.
  app.frame()->CloseAllDocuments();
  EXPECT_EQ(press(app.frame(), app.frame()), (Page{guide, ""})) << "F1 in the main window";

  wb::CWelcomeDlg dialog(app.frame());
  // Shown with show() and not exec(), so the test keeps control and can send keys and clicks to
  // the dialog itself.
  dialog.show();
  EXPECT_EQ(press(&dialog, &dialog), welcome) << "F1 in the Welcome dialog";
  qthelp::Window()->hide();
  qeltest::click(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help));
  EXPECT_EQ(qthelp::ShownPage(), welcome) << "the Welcome dialog's Help";
  dialog.reject();

  wb::CCellPropertySheet sheet(*app.project(), app.frame());
  sheet.show();
  EXPECT_EQ(press(&sheet, &sheet), editor) << "F1 on an option page";
  EXPECT_FALSE(qthelp::Window()->Browser()->toPlainText().isEmpty());
  EXPECT_TRUE(boxes().empty()) << boxes().front().text.toStdString();
}

TEST_F(Editing, RuntimeLogShowsTheEnginesUtf16LogOnceWhateverItsCase) {
  wb::CWorkbenchApp& app = StartEditing();
  Write("proj/QEL.log", Utf16(u"Line 1 started\r\nkeys 1 42#\r\n"));
  // The second pass asks for a log that is already on show; the count after the loop proves that
  // it did not add another window.
  for (int time = 0; time < 2; ++time) {
    // The log was written after the application started, so the commands are refreshed before the
    // entry is expected to be enabled.
    app.frame()->UpdateCommands();
    QAction* log = app.frame()->action(wb::kCmdRuntimeLog);
    ASSERT_TRUE(log->isEnabled());
    log->trigger();
  }
  ASSERT_EQ(app.frame()->documents().size(), 1u) << "the log shown before is closed";
  auto* view = dynamic_cast<ProgramEditView*>(app.frame()->documents().front()->view());
  ASSERT_NE(view, nullptr);
  const auto& doc = *view->GetDocument();
  // Two lines ending in CRLF make three: the last is the empty one after the final line end.
  ASSERT_EQ(doc.GetLineCount(), 3);
  EXPECT_EQ(std::u16string(doc.LineText(0)), u"Line 1 started");
  EXPECT_EQ(std::u16string(doc.LineText(1)), u"keys 1 42#");
  EXPECT_EQ(Window(view)->windowTitle(), "QEL.log");
}

// The command's entry in the menu of that title.
QAction* MenuAction(wb::CMainFrame* frame, const QString& title, int command) {
  // Titles are compared with their ampersand, as in "&Edit", and entries by the command number
  // kept in their data. Separators are passed over because empty data converts to 0.
  for (QAction* menu : frame->menuBar()->actions())
    if (menu->text() == title)
      for (QAction* a : menu->menu()->actions())
        if (!a->isSeparator() && a->data().toInt() == command) return a;
  // Records a failure and lets the test go on; callers that use the result without a check rely on
  // the command being there.
  ADD_FAILURE() << "no command " << command << " in " << title.toStdString();
  return nullptr;
}

TEST_F(Editing, TheEditMenuFollowsTheSelectionAndTheFilesReadOnlyAttribute) {
  wb::CWorkbenchApp& app = StartEditing();
  Write("proj/fixed.fun", "func\nendfunc\n");
  // Write permission goes only after the file is written and before it is opened, so the editor
  // meets it as read-only.
  std::filesystem::permissions(Path("proj/fixed.fun"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // The expected enabled state of a command in three situations: no selection, all selected, and
  // all selected in a read-only file. Undo is false throughout, as nothing has been edited by the
  // time of the checks.
  struct Expect {
    int command;
    bool plain, selected, readOnlySelected;
  };
  const Expect expects[] = {
      {wb::kCmdCut, false, true, false},    {wb::kCmdCopy, false, true, true}, {wb::kCmdDelete, false, true, false},
      {wb::kCmdReplace, true, true, false}, {wb::kCmdFind, true, true, true},  {wb::kCmdSelectAll, true, true, true},
      {wb::kCmdUndo, false, false, false},
  };
  // The member pointer picks the column to compare: with &Expect::selected, Cut is expected to be
  // enabled, with &Expect::plain it is not.
  auto check = [&](bool Expect::*state) {
    app.frame()->UpdateCommands();
    for (const Expect& e : expects)
      if (QAction* a = MenuAction(app.frame(), "&Edit", e.command)) {
        EXPECT_EQ(a->isEnabled(), e.*state) << e.command;
      }
  };
  ASSERT_NE(Open("proj/main.ks"), nullptr);
  check(&Expect::plain);
  MenuAction(app.frame(), "&Edit", wb::kCmdSelectAll)->trigger();
  check(&Expect::selected);
  EXPECT_FALSE(MenuAction(app.frame(), "&File", wb::kCmdSave)->isEnabled()) << "nothing changed";
  EXPECT_TRUE(qeltest::find<QLabel>(app.frame(), "readOnlyPane")->text().isEmpty());

  ProgramEditView* fixed = Open("proj/fixed.fun");
  ASSERT_NE(fixed, nullptr);
  QTest::keySequence(fixed, QKeySequence::SelectAll);
  QTest::keySequence(fixed, QKeySequence::Copy);
  EXPECT_TRUE(boxes().empty()) << "keys that only read are taken";
  check(&Expect::readOnlySelected);
  // Gives F3 something to look for without opening the dialog first.
  editor::FindState().search = "endfunc";
  QTest::keyClick(fixed, Qt::Key_Up);  // off the selection, to the line above the end
  // The search runs forward from the caret, so the caret goes to the start of the endfunc line, in
  // front of the word to be found.
  QTest::keyClick(fixed, Qt::Key_Home);
  QTest::keyClick(fixed, Qt::Key_F3);
  EXPECT_EQ(fixed->GetSelectedText(), u"endfunc") << "F3 finds in a read-only file";
  editor::FindState().search.clear();
  QTest::keySequence(fixed, QKeySequence::Find);
  EXPECT_NE(editor::FindState().dialog, nullptr) << "and Ctrl+F opens the find dialog";
  if (editor::FindState().dialog) editor::FindState().dialog->close();
  EXPECT_EQ(qeltest::find<QLabel>(app.frame(), "readOnlyPane")->text(), "Read Only");
  // The first attempt to change the file: the selecting, copying and finding above raised no box,
  // so exactly one is expected.
  QTest::keyClicks(fixed, "y");
  ASSERT_EQ(BoxTexts(), std::vector<QString>{"The file is read only."});
}

TEST_F(Editing, DocumentWindowsStartAsTheLastWasLeftAndTheWindowMenuListsThem) {
  wb::CWorkbenchApp& app = StartEditing();
  Write("proj/util.fun", "func\nendfunc\n");
  ProgramEditView* main = Open("proj/main.ks");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(Window(main)->isMaximized()) << "maximised at the first start";
  EXPECT_FALSE(Window(main)->windowIcon().isNull());
  Window(main)->showNormal();
  // The default of -1 tells a missing entry from a stored 0: restoring the window has to write the
  // setting at once, before the next window opens.
  EXPECT_EQ(wb::Profile::GetInt("ChildWindow", "StartMaximized", -1), 0);
  ProgramEditView* util = Open("proj/util.fun");
  ASSERT_NE(util, nullptr);
  EXPECT_FALSE(Window(util)->isMaximized()) << "as the last one was left";
  EXPECT_EQ(qeltest::find<QLabel>(app.frame(), "pane1")->text(), "Ln 1, Col 1");
  auto* overwrite = qeltest::find<QLabel>(app.frame(), "overwritePane");
  EXPECT_TRUE(overwrite->text().isEmpty());
  QTest::keyClick(util, Qt::Key_Insert);
  EXPECT_EQ(overwrite->text(), "Overwrite");
  // A second Insert returns the editor to insert mode, and the pane has to empty again.
  QTest::keyClick(util, Qt::Key_Insert);
  EXPECT_TRUE(overwrite->text().isEmpty());

  QMenu* window = nullptr;
  for (QAction* a : app.frame()->menuBar()->actions())
    if (a->text() == "&Window") window = a->menu();
  ASSERT_NE(window, nullptr);
  // Raised by hand so that the menu brings its window list up to date without being popped up.
  emit window->aboutToShow();
  QStringList listed;
  // Window entries are recognised by being checkable. The star marks the checked one, which is
  // util.fun, the window opened last.
  for (QAction* a : window->actions())
    if (a->isCheckable()) listed << a->text() + (a->isChecked() ? "*" : "");
  EXPECT_EQ(listed, (QStringList{"&1 main.ks", "&2 util.fun*"}));

  answer_boxes(IDNO);
  Window(util)->close();
  Window(main)->close();
  EXPECT_TRUE(qeltest::find<QLabel>(app.frame(), "pane1")->text().isEmpty()) << "no position without a window";
}

TEST_F(Editing, PrintPreviewShowsTheProgramInItsColours) {
  wb::CWorkbenchApp& app = StartEditing();
  Write("proj/main.ks", "program\n  x = 1;\nendprogram\n");
  ASSERT_NE(Open("proj/main.ks"), nullptr);
  QImage page;
  // Runs while the preview is open: it enlarges the page, has it laid out and painted by
  // processing the pending events, and copies the picture out before reject() ends the dialog.
  qeltest::when_modal([&](QWidget* w) {
    auto* preview = w->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    w->resize(1000, 1400);
    preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    preview->updatePreview();
    QCoreApplication::processEvents();
    page = preview->grab().toImage();
    static_cast<QDialog*>(w)->reject();
  });
  MenuAction(app.frame(), "&File", wb::kCmdPrintPreview)->trigger();
  ASSERT_FALSE(page.isNull());
  EXPECT_TRUE(boxes().empty()) << boxes().front().text.toStdString();
  // Keywords print in the keyword colour (blue by default) on the white page.
  int blue = 0, white = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // Pure blue (0, 0, 255) is counted, while a softened letter edge such as (128, 128, 255)
      // counts as neither blue nor white, so the thresholds take only clear colours.
      if (c.blue() > 180 && c.red() < 90 && c.green() < 90) ++blue;
      if (c.red() > 245 && c.green() > 245 && c.blue() > 245) ++white;
    }
  EXPECT_GT(blue, 20);
  // More white than blue shows that the blue comes from letters on a white page, not from a tinted
  // background.
  EXPECT_GT(white, blue);
}

TEST_F(Editing, PrintWritesTheProgramToTheChosenPrinter) {
  wb::CWorkbenchApp& app = StartEditing();
  ASSERT_NE(Open("proj/main.ks"), nullptr);
  // A reference to the frame's own printer: the PDF format and file name set here are what the
  // Print command uses, so the output lands in a file the test can read.
  QPrinter& printer = app.frame()->printing().printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(Path("main.pdf")));
  bool asked = false;
  qeltest::when_modal([&](QWidget* w) {
    // The cast gives null for another kind of dialog, so asked becomes true only if the print
    // dialog itself came up.
    asked = qobject_cast<QPrintDialog*>(w) != nullptr;
    static_cast<QDialog*>(w)->accept();
  });
  MenuAction(app.frame(), "&File", wb::kCmdPrint)->trigger();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(boxes().empty()) << boxes().front().text.toStdString();
  EXPECT_EQ(Read("main.pdf").substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace wbtest
