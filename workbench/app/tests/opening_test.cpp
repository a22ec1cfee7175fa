// Opening things from the main window: the welcome dialog's choices, the
// File menu's recent projects and files, files dropped on the window, the
// file types an ordinary start registers, a second project that loads
// before the first one closes, a file already open, paths named from the
// start folder and files that cannot be opened.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "main_frame.h"
#include "output_bar.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "program_editors.h"
#include "project_bar.h"
#include "wbproject/project_doc.h"
#include "wbshell/profile.h"
#include "welcome_dialog.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

using Opening = WorkbenchTest;

// The File menu's recent entries, in menu order.
QStringList RecentEntries(wb::CMainFrame* frame) {
  QStringList paths;
  // The menu is reached through the Exit action: the first object that action is attached to is
  // taken for the File menu. If it is attached to nothing, or that object is no QMenu, the result
  // is an empty list.
  QMenu* file = frame->action(wb::kCmdExit)->associatedObjects().isEmpty()
                    ? nullptr
                    : qobject_cast<QMenu*>(frame->action(wb::kCmdExit)->associatedObjects().front());
  if (!file) return paths;
  // The name tells recent entries from the menu's other actions, and the full path is read from
  // the action's data, since the visible text carries a number as well.
  for (QAction* a : file->actions())
    if (a->objectName() == "recentFile") paths << a->data().toString();
  return paths;
}

// Finds the entry whose stored path equals 'path' letter for letter, so another spelling of the
// same file is not found. Null when no menu holding Exit has such an entry; callers that trigger
// the result rely on the file having been recorded.
QAction* RecentEntry(wb::CMainFrame* frame, const std::string& path) {
  for (QObject* owner : frame->action(wb::kCmdExit)->associatedObjects())
    if (auto* file = qobject_cast<QMenu*>(owner))
      for (QAction* a : file->actions())
        if (a->objectName() == "recentFile" && a->data().toString() == QString::fromStdString(path)) return a;
  return nullptr;
}

// Drags local files onto the main window and drops them there; false when
// the window refused the drag.
bool DropFiles(QWidget* window, const std::vector<std::string>& paths) {
  // The events keep only a pointer to this object, so it has to outlive both of them.
  QMimeData files;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  files.setUrls(urls);
  const QPoint at = window->rect().center();
  // The enter event goes first, as in a real drag, and sendEvent delivers it before returning, so
  // its accepted flag can be read below. The drop is sent even after a refusal: false tells of the
  // drag alone, and true does not promise that the files opened.
  QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return enter.isAccepted();
}

// Runs on the next "Select a File" dialog: 'check' sees it, then the file
// is chosen as a user types its name.
void ChooseInOpenDialog(const std::string& path, std::function<void(QFileDialog*)> check = {}) {
  // Call this before the command that opens the dialog, because that command does not return until
  // the dialog closes. Path and check are captured by value, as the handler runs after this
  // function has returned.
  qeltest::when_modal([path, check](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select a File");
    // The check comes before the name is entered, so it sees the dialog in the state in which it
    // opened.
    if (check) check(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* name = qeltest::find<QLineEdit>(dialog, "fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
    // QFileDialog keeps accept() protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

// Scrolling comes first because the visual rectangle is in viewport coordinates, and a row out of
// sight would put the click outside. The single click precedes the double click at the same point,
// as with a real mouse, so both land on the same row.
void DoubleClick(QAbstractItemView* view, const QModelIndex& index) {
  view->scrollTo(index);
  const QPoint at = view->visualRect(index).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(Opening, TheWelcomeKeepsDoNotDisplayOnlyWhenTheUserSaysOk) {
  // Cancel has to be the first round: OK stores 0 under StartWindowShow, and a start that finds 0
  // there shows no welcome for a second round to answer.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    app_ = std::make_unique<wb::CWorkbenchApp>(wb::AppOptions{Path("bin"), false});
    // Set up before InitInstance, which runs the welcome dialog and returns only once it has been
    // answered.
    qeltest::when_modal([&](QWidget* w) {
      auto* welcome = qobject_cast<wb::CWelcomeDlg*>(w);
      ASSERT_NE(welcome, nullptr);
      auto* group = qeltest::find<QGroupBox>(w, "firstChoice");
      ASSERT_NE(group, nullptr);
      EXPECT_EQ(group->title(), "What would you like to do first?");
      EXPECT_EQ(qeltest::find<QRadioButton>(w, "openProject")->parentWidget(), group);
      // The box is ticked in both rounds, so only the way the dialog is left can make the stored
      // values differ.
      ASSERT_TRUE(qeltest::click(w, "doNotShow"));
      if (!ok) {
        welcome->reject();
        return;
      }
      // OK opens the project dialog; it is cancelled.
      qeltest::when_modal([](QWidget* projects) {
        EXPECT_EQ(projects->windowTitle(), "Select a Project");
        qobject_cast<QDialog*>(projects)->reject();
      });
      // The handler for the project dialog is already waiting at this point, since OK leads
      // straight on to that dialog.
      welcome->accept();
    });
    ASSERT_TRUE(app_->InitInstance({}));
    // The default of 1 stands in when nothing was written, so Cancel passes as long as the setting
    // was not turned off.
    EXPECT_EQ(wb::Profile::GetInt("Window", "StartWindowShow", 1), ok ? 0 : 1);
    Stop();
  }
}

TEST_F(Opening, TheFileMenuListsTheEightLatestAndOpensThem) {
  const std::string project = MakeProject("Sales", {"main.ks"});
  wb::CWorkbenchApp& app = Start();
  QAction* none = nullptr;
  for (QObject* owner : app.frame()->action(wb::kCmdExit)->associatedObjects())
    if (auto* file = qobject_cast<QMenu*>(owner))
      for (QAction* a : file->actions())
        if (a->text() == "Recent File") none = a;
  ASSERT_NE(none, nullptr) << "an empty list shows its place";
  EXPECT_FALSE(none->isEnabled());

  ASSERT_TRUE(app.OpenFile(project));
  QStringList expected{QString::fromStdString(project)};
  // Nine things are opened for eight places. Each new path goes to the front, so after the loop
  // the list runs from file7.ks down to file0.ks with the project in ninth place.
  for (int i = 0; i < 8; ++i) {
    const std::string name = "proj/file" + std::to_string(i) + ".ks";
    Write(name, "program\nendprogram\n");
    ASSERT_TRUE(app.OpenFile(Path(name)));
    expected.prepend(QString::fromStdString(Path(name)));
  }
  expected.removeLast();  // the project fell off the end
  EXPECT_EQ(RecentEntries(app.frame()), expected);
  Stop();

  // The next start lists them again; an entry opens its file and moves up.
  wb::CMainFrame* frame = Start().frame();
  EXPECT_EQ(RecentEntries(frame), expected);
  QAction* entry = RecentEntry(frame, Path("proj/file3.ks"));
  ASSERT_NE(entry, nullptr);
  // The newest is number 1: file7, file6, file5 and file4 take 1 to 4, which makes file3.ks the
  // fifth entry.
  EXPECT_EQ(entry->text().left(3), "&5 ");
  entry->trigger();
  ASSERT_EQ(frame->documents().size(), 1u);
  EXPECT_EQ(frame->documents().front()->path(), Path("proj/file3.ks"));
  // The order is waited for and not read at once, as the menu may be brought up to date after the
  // trigger has returned.
  ASSERT_TRUE(qeltest::wait_for([&] { return RecentEntries(frame).front() == QString::fromStdString(Path("proj/file3.ks")); },
                                "file3.ks first"));

  // One whose file has gone leaves the list.
  std::filesystem::remove(Path("proj/file0.ks"));
  // Looked up afresh, because the reordering may have replaced the actions. Opening a missing file
  // takes its entry out, so eight entries become seven.
  RecentEntry(frame, Path("proj/file0.ks"))->trigger();
  ASSERT_TRUE(qeltest::wait_for([&] { return RecentEntries(frame).size() == 7; }, "file0.ks gone"));
  EXPECT_FALSE(RecentEntries(frame).contains(QString::fromStdString(Path("proj/file0.ks"))));
}

TEST_F(Opening, FilesDroppedOnTheMainWindowOpen) {
  const std::string project = MakeProject("Sales", {"main.ks"});
  wb::CWorkbenchApp& app = Start();
  // One drop carries both kinds of file: the project has to become the open project and not a
  // document, which is why exactly one document is expected.
  EXPECT_TRUE(DropFiles(app.frame(), {project, Path("proj/main.ks")}));
  // The opening may finish after the drop event has been handled, so the result is polled.
  ASSERT_TRUE(qeltest::wait_for([&] { return app.project() && app.frame()->documents().size() == 1; },
                                "the dropped project and program"));
  EXPECT_EQ(app.project()->title(), "Sales.gkp");
  EXPECT_EQ(app.frame()->documents().front()->path(), Path("proj/main.ks"));
}

TEST_F(Opening, AnOrdinaryStartRegistersTheFileTypesQuietly) {
  const std::string desktop = "data/applications/qel-workbench.desktop";
  Start();
  Stop();
  EXPECT_NE(Read("data/mime/packages/qel-workbench.xml").find("*.gkp"), std::string::npos);
  // The quotes keep a program path with spaces in one piece, and %F is the desktop entry's field
  // for a list of files.
  EXPECT_NE(Read(desktop).find("Exec=\"" + plat::ExecutablePath() + "\" %F"), std::string::npos);

  // An entry that exists but names another program must be rewritten by the next start, so a test
  // for the file's presence alone would not be enough.
  Write(desktop, "[Desktop Entry]\nExec=/moved/away\n");  // the program moved
  Start();
  Stop();
  EXPECT_NE(Read(desktop).find(plat::ExecutablePath()), std::string::npos);

  // A data folder that cannot be written neither stops the start nor speaks.
  std::filesystem::remove_all(Path("data"));
  // A plain file under the folder's name makes creating anything below it fail for every user,
  // including one whom permission bits do not stop.
  Write("data", "a file where the folder should be");
  clear_boxes();
  Start();
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Opening, ASecondProjectLoadsBeforeTheFirstCloses) {
  const std::string sales = MakeProject("Sales", {"main.ks"});
  std::filesystem::create_directories(Path("other"));
  // Built by hand in a folder of its own, so that the Directory setting can show which of the two
  // projects was opened last.
  wb::CProjectDoc other;
  other.SetProjectPath(Path("other/Other.gkp"));
  ASSERT_TRUE(other.SaveProject());
  Write("broken.gkp", "not a project file");

  wb::CWorkbenchApp& app = Start({sales});
  EXPECT_EQ(wb::Profile::GetString("Window", "Directory", ""), Path("proj")) << "the next Open starts there";
  // This line is a marker: it must outlast the failed open below and be gone after the successful
  // one.
  app.frame()->AddOutputLine("Compiling main.ks");
  clear_boxes();
  // The name ends in .gkp, so the file is taken for a project and fails only when its content is
  // read. The open project must not be given up before that reading has succeeded, or the user
  // would be left with none.
  EXPECT_FALSE(app.OpenFile(Path("broken.gkp")));
  EXPECT_EQ(boxes().size(), 1u) << "the damaged file is reported";
  ASSERT_NE(app.project(), nullptr) << "the open project stays";
  EXPECT_EQ(app.project()->title(), "Sales.gkp");
  EXPECT_EQ(app.frame()->outputBar()->list()->count(), 1);

  ASSERT_TRUE(app.OpenFile(Path("other/Other.gkp")));
  EXPECT_EQ(app.project()->title(), "Other.gkp");
  EXPECT_EQ(app.frame()->outputBar()->list()->count(), 0) << "a project opened clears the Output window";
  EXPECT_EQ(wb::Profile::GetString("Window", "Directory", ""), Path("other"));

  // The list is empty after the last open, so a new line is needed for the check after closing to
  // prove anything.
  app.frame()->AddOutputLine("Compilation Complete");
  ASSERT_TRUE(app.CloseProject());
  EXPECT_EQ(app.frame()->outputBar()->list()->count(), 0) << "and so does one closed";
}

// Every way of opening a file that is open already brings its window up:
// one document with one set of edits, never a second window.
TEST_F(Opening, AFileAlreadyOpenIsActivatedWhicheverWayItIsOpened) {
  const std::string project = MakeProject("Sales", {"main.ks", "other.ks"});
  // The link gives every file in proj a second full path, which a comparison of path strings would
  // take for another file.
  std::filesystem::create_directory_symlink(Path("proj"), Path("link"));
  wb::CWorkbenchApp& app = Start({project});
  // Real editors are installed here because the test types into a document and later asks whether
  // it is modified.
  wb::SetEditors(std::make_unique<wb::CProgramEditors>(app));
  wb::CMainFrame* frame = app.frame();
  ASSERT_TRUE(app.OpenFile(Path("proj/main.ks")));
  wb::ProgramDocument* main = frame->ActiveDocument();
  // The unsaved text marks this document: a copy read again from disk would not be modified at the
  // end.
  QTest::keyClicks(main->view(), "# edited");
  ASSERT_TRUE(app.OpenFile(Path("proj/other.ks")));
  wb::ProgramDocument* other = frame->ActiveDocument();
  frame->ShowOutputBar();
  wb::CProjectTreeCtrl* tree = frame->projectBar()->tree();
  ASSERT_NE(tree, nullptr);
  // The tree way double-clicks the row of main.ks, which has no place on the screen while its
  // parents are closed.
  tree->expandAll();

  struct Way {
    const char* name;
    std::function<void()> open;
  };
  const Way ways[] = {
      {"File, Open",
       [&] {
         ChooseInOpenDialog(Path("proj/main.ks"));
         frame->action(wb::kCmdOpen)->trigger();
       }},
      {"another relative path",
       [&] {
         // From data, "../proj/./main.ks" leads to proj/main.ks. The current folder stays changed
         // for the ways that follow, which name their files through Path and do not depend on it.
         QDir::setCurrent(QString::fromStdString(Path("data")));
         app.OpenFile("../proj/./main.ks");
       }},
      {"a link to its folder", [&] { app.OpenFile(Path("link/main.ks")); }},
      {"the project tree",
       [&] {
         // The row lies below the project and its application, so the search has to be recursive.
         // With no match value(0) gives an invalid index, and the wait in the loop then fails.
         QStandardItemModel* model = frame->projectBar()->model();
         DoubleClick(tree, model->match(model->index(0, 0), Qt::DisplayRole, "main.ks", 1,
                                        Qt::MatchRecursive | Qt::MatchExactly)
                               .value(0));
       }},
      {"the recent files", [&] { RecentEntry(frame, Path("proj/main.ks"))->trigger(); }},
      {"a drop", [&] { DropFiles(frame, {Path("proj/main.ks")}); }},
      {"an error line",
       [&] {
         // Emptying the list first makes the error line row 0, the row clicked below.
         frame->outputBar()->ResetList();
         frame->AddOutputLine(QString::fromStdString(Path("proj/main.ks") + "(1) : Error: unknown name"));
         QListWidget* list = frame->outputBar()->list();
         DoubleClick(list, list->model()->index(0, 0));
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Each way starts with other.ks in front; otherwise main.ks could still be active from the way
    // before and the wait would pass without anything being opened. The count of two then catches
    // a second window.
    frame->Activate(other);
    ASSERT_EQ(frame->ActiveDocument(), other);
    way.open();
    EXPECT_TRUE(qeltest::wait_for([&] { return frame->ActiveDocument() == main; }, "main.ks's window active"));
    EXPECT_EQ(frame->documents().size(), 2u);
  }
  EXPECT_TRUE(main->modified()) << "the edits are where they were made";
  EXPECT_TRUE(boxes().empty());

  // The open project named again stays the one project.
  wb::CProjectDoc* before = app.project();
  // The pointer is compared and not the title, since a project closed and loaded again would have
  // the same title.
  ASSERT_TRUE(app.OpenFile(Path("link/Sales.gkp")));
  EXPECT_EQ(app.project(), before);
  answer_boxes(IDNO);  // the edits are not kept
}

// The user starts the workbench in a folder and names files from there.
TEST_F(Opening, PathsOnTheCommandLineAreRecordedFromTheStartFolder) {
  MakeProject("Sales", {"main.ks"});
  // Set before the start, because the relative names are resolved against the folder that is
  // current when the command line is handled.
  QDir::setCurrent(QString::fromStdString(dir_));
  wb::CWorkbenchApp& app = Start({"proj/Sales.gkp", "proj/main.ks"});
  ASSERT_NE(app.project(), nullptr);
  EXPECT_EQ(app.project()->pathName(), Path("proj/Sales.gkp"));
  ASSERT_EQ(app.frame()->documents().size(), 1u) << "the program, named from the start folder too";
  EXPECT_EQ(app.frame()->documents().front()->path(), Path("proj/main.ks"));
  // The files are opened in the order given, and the latest comes first in the menu, so the
  // program stands above its project.
  const QStringList recorded{QString::fromStdString(Path("proj/main.ks")),
                             QString::fromStdString(Path("proj/Sales.gkp"))};
  EXPECT_EQ(RecentEntries(app.frame()), recorded);
  Stop();

  // From another folder the entry opens its project.
  QDir::setCurrent(QString::fromStdString(Path("data")));
  wb::Profile::WriteInt("Window", "StartWindowShow", 0);  // the welcome would move there
  wb::CWorkbenchApp& again = Start();
  QAction* entry = RecentEntry(again.frame(), Path("proj/Sales.gkp"));
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  ASSERT_TRUE(qeltest::wait_for([&] { return again.project() != nullptr; }, "the recorded project open"));
  // Still two: opening a recorded path again does not add a second entry for it.
  EXPECT_EQ(RecentEntries(again.frame()).size(), 2);
  EXPECT_TRUE(boxes().empty());
}

// A mistyped or unreadable name is told with its reason; the main window
// stays, without a project.
TEST_F(Opening, AFileThatCannotBeOpenedIsToldAndTheWorkbenchStays) {
  // A folder with a program's extension passes for a program by its name and fails only when it is
  // opened.
  std::filesystem::create_directories(Path("folder.ks"));
  wb::Profile::WriteInt("Window", "StartWindowShow", 0);
  struct Case {
    const char* name;
    std::string told;
  };
  // The names are given relative but told in full, so the user can see where the workbench looked.
  // A project and a program have messages of their own, and a folder is told as denied, not as
  // missing.
  const Case cases[] = {
      {"nosuch.gkp", "Error reading file " + Path("nosuch.gkp") + " (ProjectDoc): File not found."},
      {"nosuch.ks", "Unable to open " + Path("nosuch.ks") + ": File not found."},
      {"folder.ks", "Unable to open " + Path("folder.ks") + ": Access denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in every round, so that the relative name is looked for in the test's folder whatever
    // the last run left as current.
    QDir::setCurrent(QString::fromStdString(dir_));
    clear_boxes();
    wb::CWorkbenchApp& app = Start({c.name});
    EXPECT_TRUE(app.frame()->isVisible());
    EXPECT_EQ(app.project(), nullptr);
    EXPECT_TRUE(app.frame()->documents().empty());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text.toStdString(), c.told);
    EXPECT_TRUE(RecentEntries(app.frame()).isEmpty()) << "nothing recorded";
    Stop();
  }
}

TEST_F(Opening, OpenStartsInTheFolderItWasLastLeftIn) {
  Write("texts/a.ks", "program\nendprogram\n");
  Write("texts/b.ks", "program\nendprogram\n");
  wb::CWorkbenchApp& app = Start();
  ChooseInOpenDialog(Path("texts/a.ks"));
  app.frame()->action(wb::kCmdOpen)->trigger();
  ASSERT_EQ(app.frame()->documents().size(), 1u);
  // The user never picks a folder here; the first dialog's file, texts/a.ks, is what has to bring
  // the second one up in texts.
  ChooseInOpenDialog(Path("texts/b.ks"), [&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), Path("texts"));
  });
  app.frame()->action(wb::kCmdOpen)->trigger();
  EXPECT_EQ(app.frame()->documents().size(), 2u);
}

}  // namespace
}  // namespace wbtest
