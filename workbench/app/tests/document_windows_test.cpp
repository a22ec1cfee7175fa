// The program windows through the main window with the real editor: where
// new windows go, a new program's template, the keys after an error line,
// one document for one file, and files another program changes.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <thread>

#include "editor/find_dialog.h"
#include "file_dialogs.h"
#include "main_frame.h"
#include "output_bar.h"
#include "platform/debug.h"
#include "platform/sync.h"
#include "program_editors.h"
#include "progeditqt/program_edit_view.h"
#include "wbshell/document_commands.h"
#include "wbshell/new_file.h"
#include "wbshell/profile.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

constexpr char kShortProgram[] = "program\nendprogram\n";

class DocumentWindows : public WorkbenchTest {
 protected:
  // The project Sales with main.ks and other.ks, the real editor registered;
  // document windows open as the user last left them.
  wb::CWorkbenchApp& StartEditing(bool maximised = true) {
    wb::Profile::WriteInt("ChildWindow", "StartMaximized", maximised ? 1 : 0);
    wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks", "other.ks"})});
    wb::SetEditors(std::make_unique<wb::CProgramEditors>(app));
    return app;
  }
  QMdiArea* Area() { return app_->frame()->findChild<QMdiArea*>(); }
  std::u16string Text(ProgramEditView* view) {
    std::u16string text;
    for (int i = 0; i < view->GetSourceDoc()->GetLineCount(); ++i) {
      if (i) text += u'\n';
      text += view->GetSourceDoc()->LineText(i);
    }
    return text;
  }
  // Another program rewrites the file (another size, so the change shows
  // whatever the clock's grain).
  void WriteElsewhere(const std::string& name, const std::string& bytes) {
    const std::string temp = Path(name + ".elsewhere");
    std::ofstream(temp, std::ios::binary) << bytes;
    std::filesystem::rename(temp, Path(name));
  }
  // The user goes to another program's window and comes back.
  bool Reactivate() {
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    if (!qeltest::wait_for([&] { return elsewhere.isActiveWindow(); }, "the other window active")) return false;
    app_->frame()->activateWindow();
    return qeltest::wait_for([this] { return app_->frame()->isActiveWindow(); }, "the workbench active again");
  }
  // The dialogs' way: waited for until the box or window comes.
  bool WaitBoxes(std::size_t count) {
    return qeltest::wait_for([&] { return boxes().size() >= count; }, "the question");
  }
};

QRect AreaRect(QMdiArea* area) { return QRect(QPoint(0, 0), area->viewport()->size()); }

// With documents not maximised, each new window (a program, another, the
// Runtime Log) opens whole inside the document area, title bar and all, at
// a useful size and below and right of the one before.
TEST_F(DocumentWindows, NewWindowsOpenInsideTheAreaCascaded) {
  wb::CWorkbenchApp& app = StartEditing(false);
  Write("proj/QEL.log", "261214 031310.65 main:008b[0] started\r\n");
  Write("proj/third.ks", kShortProgram);
  app.frame()->resize(900, 700);
  ASSERT_NE(Open("proj/main.ks"), nullptr);
  ASSERT_NE(Open("proj/other.ks"), nullptr);
  ASSERT_NE(Open("proj/third.ks"), nullptr);
  app.frame()->action(wb::kCmdRuntimeLog)->trigger();
  const QList<QMdiSubWindow*> windows = Area()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(windows.size(), 4);
  const QRect area = AreaRect(Area());
  std::vector<QPoint> corners;
  for (QMdiSubWindow* window : windows) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(area.contains(window->geometry())) << "inside " << area.width() << "x" << area.height();
    EXPECT_GE(window->width(), area.width() / 2);
    EXPECT_GE(window->height(), area.height() / 2);
    EXPECT_EQ(std::count(corners.begin(), corners.end(), window->pos()), 0) << "no title bar under another";
    corners.push_back(window->pos());
  }
  EXPECT_LT(corners[0].y(), corners[1].y());
  EXPECT_LT(corners[0].x(), corners[1].x());
}

// Windows opened maximised come back, restored, each at a place of its own.
TEST_F(DocumentWindows, WindowsOpenedMaximisedComeBackCascaded) {
  wb::CWorkbenchApp& app = StartEditing(true);
  Write("proj/third.ks", kShortProgram);
  app.frame()->resize(900, 700);
  ASSERT_NE(Open("proj/main.ks"), nullptr);
  ASSERT_NE(Open("proj/other.ks"), nullptr);
  ASSERT_NE(Open("proj/third.ks"), nullptr);
  const QList<QMdiSubWindow*> windows = Area()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(windows.size(), 3);
  EXPECT_TRUE(windows[2]->isMaximized());
  for (QMdiSubWindow* window : windows) window->showNormal();
  const QRect area = AreaRect(Area());
  std::vector<QPoint> corners;
  for (QMdiSubWindow* window : windows) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    EXPECT_TRUE(area.contains(window->geometry()));
    EXPECT_EQ(std::count(corners.begin(), corners.end(), window->pos()), 0) << "no title bar under another";
    corners.push_back(window->pos());
  }
}

// File, New, QEL Program: the window shows the template at once, from its
// first line, without a click or a key.
TEST_F(DocumentWindows, ANewProgramShowsItsTemplateAtOnce) {
  for (bool maximised : {true, false}) {
    SCOPED_TRACE(maximised ? "maximised" : "not maximised");
    wb::CWorkbenchApp& app = StartEditing(maximised);
    const QString name = maximised ? "orders" : "invoices";
    qeltest::when_modal([&](QWidget* dialog) {
      qeltest::click(dialog, "typeProgram");
      qeltest::click(dialog, "addToProject");
      qeltest::type_text(qeltest::find<QLineEdit>(dialog, "fileName"), name);
      qeltest::click(dialog, "ok");
    });
    app.frame()->action(wb::kCmdNew)->trigger();
    wb::ProgramDocument* doc = app.frame()->FindDocument(wb::DocType::Program, name.toStdString() + ".ks");
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ProgramEditView*>(doc->view());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame()));
    EXPECT_EQ(view->GetScrollPos().line, 0) << "from the first line";
    EXPECT_EQ(view->GetCaret().line, 0);
    // What the window shows: the template's first line is painted.
    const QImage shown = view->grab().toImage();
    const int firstRow = view->LineHeight() / 2;
    const QRgb back = shown.pixel(shown.width() - 1, firstRow);
    int inked = 0;
    for (int x = 0; x < shown.width(); ++x) inked += shown.pixel(x, firstRow) != back;
    EXPECT_GT(inked, 10) << "the first line is drawn";
    Stop();
  }
}

// A double click on an error line of a file already open goes to its
// window, and the keys typed next go there too, not to the Output window:
// whether another window or this one was the active one.
TEST_F(DocumentWindows, AfterAnErrorLineTheKeysGoToTheProgram) {
  for (bool otherActive : {false, true}) {
    SCOPED_TRACE(otherActive ? "another window active" : "its window active");
    Write("proj/main.ks", kShortProgram);
    wb::CWorkbenchApp& app = StartEditing();
    ProgramEditView* view = Open("proj/main.ks");
    ASSERT_NE(view, nullptr);
    if (otherActive) {
      ASSERT_NE(Open("proj/other.ks"), nullptr);
    }
    app.frame()->ShowOutputBar();
    wb::COutputBar* output = app.frame()->outputBar();
    output->AddLine(QString::fromStdString(Path("proj/main.ks") + "(2) : Error: unknown name 'x'"));
    app.frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.frame()));
    QListWidget* list = output->list();
    list->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), list);
    const QRect row = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(app.frame()->ActiveDocument()->view(), view);
    EXPECT_EQ(QApplication::focusWidget(), view);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    EXPECT_EQ(Text(view), u"program\nx") << "typed over the error line it selected";
    answer_boxes(IDNO);
    Stop();
  }
}

// Typing over a selection is one edit: one Undo gives the selected text
// back, however many characters of a word were typed over it; Redo types
// them again.
TEST_F(DocumentWindows, TypingOverASelectionUndoesInOneStep) {
  StartEditing();
  ProgramEditView* view = Open("proj/main.ks");
  ASSERT_NE(view, nullptr);
  struct Case {
    const char* name;
    QString typed;
    std::u16string result;
  };
  const Case cases[] = {
      {"a letter", "x", u"x\nendprogram\n"},
      {"a word", "main", u"main\nendprogram\n"},
      {"blanks", "   ", u"   \nendprogram\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetSelection({0, 0}, {7, 0}, false);
    QTest::keyClicks(view, c.typed);
    ASSERT_EQ(Text(view), c.result);
    QTest::keySequence(view, QKeySequence::Undo);
    EXPECT_EQ(Text(view), u"program\nendprogram\n");
    EXPECT_FALSE(view->GetSourceDoc()->IsModified());
    QTest::keySequence(view, QKeySequence::Redo);
    EXPECT_EQ(Text(view), c.result);
    QTest::keySequence(view, QKeySequence::Undo);
  }
  // A character that does not continue the word is a step of its own.
  view->SetSelection({0, 0}, {7, 0}, false);
  QTest::keyClicks(view, "main(");
  QTest::keySequence(view, QKeySequence::Undo);
  EXPECT_EQ(Text(view), u"main\nendprogram\n");
}

// Ctrl+F shows the last search selected in the dialog's field, which has
// the keys: what is typed replaces it, opened or brought back.
TEST_F(DocumentWindows, FindOpensWithTheLastSearchSelected) {
  StartEditing();
  ProgramEditView* view = Open("proj/main.ks");
  ASSERT_NE(view, nullptr);
  editor::FindState().search = "earlier";
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time == 0 ? "opened" : "brought back");
    QTest::keySequence(view, QKeySequence::Find);
    editor::CSourceFindDialog* dialog = editor::FindState().dialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* field = qeltest::find<QLineEdit>(dialog, "findWhat");
    EXPECT_EQ(dialog->focusWidget(), field);
    EXPECT_EQ(field->selectedText(), field->text());
    QTest::keyClicks(field, "endprogram");
    EXPECT_EQ(field->text(), "endprogram");
    qeltest::click(dialog, "findNext");
    EXPECT_EQ(view->GetSelectedText(), u"endprogram");
    view->SetSelection({0, 0}, {0, 0}, false);
  }
  editor::FindState().dialog->close();
}

// Save As onto the file of another open window would leave two documents
// for one file: it is refused, and both files stay as they were.
TEST_F(DocumentWindows, SaveAsOntoAnotherOpenDocumentIsRefused) {
  StartEditing();
  ProgramEditView* main = Open("proj/main.ks");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(Open("proj/other.ks"), nullptr);
  app_->frame()->Activate(app_->frame()->FindFile(Path("proj/main.ks")));
  QTest::keyClicks(main, "x");
  qeltest::when_modal([&](QWidget* w) {
    auto* dialog = qobject_cast<wb::CDlgCustomFileSaveAs*>(w);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(w, "fileNameEdit"),
                                   QString::fromStdString(Path("proj/other.ks"))));
    // The file dialog's own question about a file that exists: yes.
    qeltest::when_modal([](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
    dialog->accept();
  });
  qeltest::find_action(app_->frame(), "Save As...")->trigger();
  ASSERT_EQ(BoxTexts(), std::vector<QString>{QString::fromStdString(
                            Path("proj/other.ks") + " is open in another window. Close that window first, or choose "
                                                    "another name.")});
  EXPECT_EQ(app_->frame()->documents().size(), 2u);
  EXPECT_EQ(Read("proj/other.ks"), kShortProgram);
  EXPECT_EQ(Read("proj/main.ks"), kShortProgram);
  EXPECT_EQ(app_->frame()->ActiveDocument()->path(), Path("proj/main.ks")) << "the window keeps its file";
  answer_boxes(IDNO);
}

// File, New, Text named as a file that exists: refused, the file kept.
TEST_F(DocumentWindows, ANewTextNeverReplacesAFileThatExists) {
  StartEditing();
  Write("proj/notes.txt", "keep me");
  bool asked = false;
  qeltest::when_modal([&](QWidget* dialog) {
    qeltest::click(dialog, "typeText");
    qeltest::type_text(qeltest::find<QLineEdit>(dialog, "fileName"), "notes.txt");
    qeltest::when_modal([&](QWidget* again) {
      asked = true;
      qobject_cast<QDialog*>(again)->reject();
    });
    qeltest::click(dialog, "ok");
  });
  app_->frame()->action(wb::kCmdNew)->trigger();
  EXPECT_TRUE(asked) << "the New dialog came back";
  ASSERT_EQ(BoxTexts(), std::vector<QString>{"This file name conflicts with an existing file, please choose another name."});
  EXPECT_EQ(Read("proj/notes.txt"), "keep me");
  EXPECT_TRUE(app_->frame()->documents().empty());
}

// Another program rewrites a file open here: coming back to the workbench
// asks whether to read it again; what was typed here goes only when the
// user says so, and the kept text then saves without a second question.
TEST_F(DocumentWindows, AFileChangedElsewhereIsNoticedWhenTheWorkbenchIsActivated) {
  const std::string path = Path("proj/main.ks");
  const QString reload = QString::fromStdString(path + " has been changed outside the workbench. Reload it?");
  const QString lose = QString::fromStdString(
      path + " has been changed outside the workbench, and the changes made here are not saved. Reload it and lose "
             "them?");
  struct Case {
    const char* name;
    bool typed;
    int answer;
    QString asked;
    std::u16string shown;
  };
  const Case cases[] = {
      {"unchanged here, read again", false, IDYES, reload, u"program\nelsewhere"},
      {"unchanged here, kept", false, IDNO, reload, u"program\nendprogram\n"},
      {"typed here, kept by default", true, 0, lose, u"xprogram\nendprogram\n"},
      {"typed here, given up", true, IDYES, lose, u"program\nelsewhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("proj/main.ks", kShortProgram);
    StartEditing();
    ProgramEditView* view = Open("proj/main.ks");
    ASSERT_NE(view, nullptr);
    if (c.typed) QTest::keyClicks(view, "x");
    WriteElsewhere("proj/main.ks", "program\r\nelsewhere");
    clear_boxes();
    answer_boxes(c.answer);
    ASSERT_TRUE(Reactivate());
    ASSERT_TRUE(WaitBoxes(1));
    EXPECT_EQ(BoxTexts(), std::vector<QString>{c.asked});
    EXPECT_EQ(Text(view), c.shown);
    const bool kept = c.shown != u"program\nelsewhere";
    EXPECT_EQ(view->GetSourceDoc()->IsModified(), kept);
    // Asked once: the next activation finds nothing new.
    ASSERT_TRUE(Reactivate());
    QApplication::processEvents();
    EXPECT_EQ(boxes().size(), 1u);
    if (kept) {
      QTest::keySequence(view, QKeySequence::Save);
      EXPECT_EQ(boxes().size(), 1u) << "saved without another question";
      EXPECT_EQ(Read("proj/main.ks"), std::string(c.typed ? "xprogram" : "program") + "\r\nendprogram\r\n");
    }
    answer_boxes(IDNO);
    Stop();
  }
}

// A save over a file that another program wrote since it was read here asks
// first, by every way of saving; No leaves that program's file.
TEST_F(DocumentWindows, ASaveOverANewerFileAsksFirst) {
  const QString asked = QString::fromStdString(
      Path("proj/main.ks") + " has been changed outside the workbench since it was opened or saved here. Save over it?");
  const QString prompt = QString::fromStdString("Save changes to " + Path("proj/main.ks") + "?");
  struct Case {
    const char* name;
    bool byClosing;
    int answer;
  };
  const Case cases[] = {{"Save, No", false, IDNO},
                        {"Save, Yes", false, IDYES},
                        {"closing, Yes to both", true, IDYES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("proj/main.ks", kShortProgram);
    StartEditing();
    ProgramEditView* view = Open("proj/main.ks");
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view, "x");
    WriteElsewhere("proj/main.ks", "program\r\nelsewhere");
    clear_boxes();
    answer_boxes(c.answer);
    if (c.byClosing) Window(view)->close();
    else QTest::keySequence(view, QKeySequence::Save);
    const std::vector<QString> expected = c.byClosing ? std::vector<QString>{prompt, asked} : std::vector<QString>{asked};
    EXPECT_EQ(BoxTexts(), expected);
    EXPECT_EQ(Read("proj/main.ks"), c.answer == IDYES ? "xprogram\r\nendprogram\r\n" : "program\r\nelsewhere");
    if (!c.byClosing) {
      EXPECT_EQ(view->GetSourceDoc()->IsModified(), c.answer != IDYES);
    }
    answer_boxes(IDNO);
    Stop();
  }
}

// A file removed by another program: coming back asks whether to keep its
// window; kept, a save writes the file again; not kept, it closes unasked.
TEST_F(DocumentWindows, AFileRemovedElsewhereIsAskedAbout) {
  const QString asked = QString::fromStdString(
      Path("proj/main.ks") + " has been deleted or moved outside the workbench. Keep it open here?");
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "kept" : "closed");
    Write("proj/main.ks", kShortProgram);
    StartEditing();
    ProgramEditView* view = Open("proj/main.ks");
    ASSERT_NE(view, nullptr);
    std::filesystem::remove(Path("proj/main.ks"));
    clear_boxes();
    answer_boxes(answer);
    ASSERT_TRUE(Reactivate());
    ASSERT_TRUE(WaitBoxes(1));
    QApplication::processEvents();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{asked});
    if (answer == IDYES) {
      ASSERT_EQ(app_->frame()->documents().size(), 1u);
      EXPECT_TRUE(view->GetSourceDoc()->IsModified());
      QTest::keySequence(view, QKeySequence::Save);
      EXPECT_EQ(Read("proj/main.ks"), "program\r\nendprogram\r\n");
    } else {
      EXPECT_TRUE(app_->frame()->documents().empty());
      EXPECT_FALSE(std::filesystem::exists(Path("proj/main.ks")));
    }
    EXPECT_EQ(boxes().size(), 1u);
    answer_boxes(IDNO);
    Stop();
  }
}

// A pipe named as a program or a project is refused with its reason, and
// nothing waits for a writer: a writer standing by is never met.
TEST_F(DocumentWindows, APipeIsRefusedWithoutWaitingForAWriter) {
  StartEditing();
  struct Case {
    const char* name;
    std::string told;
  };
  const Case cases[] = {
      {"pipe.ks", "Unable to open " + Path("pipe.ks") + ": Access denied."},
      {"pipe.gkp", "Error reading file " + Path("pipe.gkp") + " (ProjectDoc): Access denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fifo = Path(c.name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> released{false}, met{false};
    // Were the workbench to open the pipe, this writer would meet it (and
    // its end of file would let it go on).
    std::thread writer([&] {
      while (!released) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0 && !released) met = true;
        if (fd >= 0) ::close(fd);
      }
    });
    clear_boxes();
    EXPECT_FALSE(app_->OpenFile(fifo));
    released = true;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    ::close(reader);
    EXPECT_FALSE(met) << "the workbench opened the pipe";
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QString::fromStdString(c.told)});
    EXPECT_EQ(app_->project() != nullptr, true) << "the project stays";
    EXPECT_TRUE(app_->frame()->documents().empty());
  }
}

}  // namespace
}  // namespace wbtest
