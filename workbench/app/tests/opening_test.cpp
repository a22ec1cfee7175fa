// Opening things from the main window: the welcome dialog's choices, the
// File menu's recent projects and files, files dropped on the window, the
// file types an ordinary start registers, and a second project that loads
// before the first one closes.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>
#include <filesystem>

#include "main_frame.h"
#include "output_bar.h"
#include "platform/process.h"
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
  QMenu* file = frame->action(wb::kCmdExit)->associatedObjects().isEmpty()
                    ? nullptr
                    : qobject_cast<QMenu*>(frame->action(wb::kCmdExit)->associatedObjects().front());
  if (!file) return paths;
  for (QAction* a : file->actions())
    if (a->objectName() == "recentFile") paths << a->data().toString();
  return paths;
}

QAction* RecentEntry(wb::CMainFrame* frame, const std::string& path) {
  for (QObject* owner : frame->action(wb::kCmdExit)->associatedObjects())
    if (auto* file = qobject_cast<QMenu*>(owner))
      for (QAction* a : file->actions())
        if (a->objectName() == "recentFile" && a->data().toString() == QString::fromStdString(path)) return a;
  return nullptr;
}

TEST_F(Opening, TheWelcomeKeepsDoNotDisplayOnlyWhenTheUserSaysOk) {
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    app_ = std::make_unique<wb::CWorkbenchApp>(wb::AppOptions{Path("bin"), false});
    qeltest::when_modal([&](QWidget* w) {
      auto* welcome = qobject_cast<wb::CWelcomeDlg*>(w);
      ASSERT_NE(welcome, nullptr);
      auto* group = qeltest::find<QGroupBox>(w, "firstChoice");
      ASSERT_NE(group, nullptr);
      EXPECT_EQ(group->title(), "What would you like to do first?");
      EXPECT_EQ(qeltest::find<QRadioButton>(w, "openProject")->parentWidget(), group);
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
      welcome->accept();
    });
    ASSERT_TRUE(app_->InitInstance({}));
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
  EXPECT_EQ(entry->text().left(3), "&5 ");
  entry->trigger();
  ASSERT_EQ(frame->documents().size(), 1u);
  EXPECT_EQ(frame->documents().front()->path(), Path("proj/file3.ks"));
  ASSERT_TRUE(qeltest::wait_for([&] { return RecentEntries(frame).front() == QString::fromStdString(Path("proj/file3.ks")); },
                                "file3.ks first"));

  // One whose file has gone leaves the list.
  std::filesystem::remove(Path("proj/file0.ks"));
  RecentEntry(frame, Path("proj/file0.ks"))->trigger();
  ASSERT_TRUE(qeltest::wait_for([&] { return RecentEntries(frame).size() == 7; }, "file0.ks gone"));
  EXPECT_FALSE(RecentEntries(frame).contains(QString::fromStdString(Path("proj/file0.ks"))));
}

TEST_F(Opening, FilesDroppedOnTheMainWindowOpen) {
  const std::string project = MakeProject("Sales", {"main.ks"});
  wb::CWorkbenchApp& app = Start();
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(project)),
                 QUrl::fromLocalFile(QString::fromStdString(Path("proj/main.ks")))});
  const QPoint at = app.frame()->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(app.frame(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(app.frame(), &drop);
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
  EXPECT_NE(Read(desktop).find("Exec=\"" + plat::ExecutablePath() + "\" %F"), std::string::npos);

  Write(desktop, "[Desktop Entry]\nExec=/moved/away\n");  // the program moved
  Start();
  Stop();
  EXPECT_NE(Read(desktop).find(plat::ExecutablePath()), std::string::npos);

  // A data folder that cannot be written neither stops the start nor speaks.
  std::filesystem::remove_all(Path("data"));
  Write("data", "a file where the folder should be");
  clear_boxes();
  Start();
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Opening, ASecondProjectLoadsBeforeTheFirstCloses) {
  const std::string sales = MakeProject("Sales", {"main.ks"});
  std::filesystem::create_directories(Path("other"));
  wb::CProjectDoc other;
  other.SetProjectPath(Path("other/Other.gkp"));
  ASSERT_TRUE(other.SaveProject());
  Write("broken.gkp", "not a project file");

  wb::CWorkbenchApp& app = Start({sales});
  EXPECT_EQ(wb::Profile::GetString("Window", "Directory", ""), Path("proj")) << "the next Open starts there";
  app.frame()->AddOutputLine("Compiling main.ks");
  clear_boxes();
  EXPECT_FALSE(app.OpenFile(Path("broken.gkp")));
  EXPECT_EQ(boxes().size(), 1u) << "the damaged file is reported";
  ASSERT_NE(app.project(), nullptr) << "the open project stays";
  EXPECT_EQ(app.project()->title(), "Sales.gkp");
  EXPECT_EQ(app.frame()->outputBar()->list()->count(), 1);

  ASSERT_TRUE(app.OpenFile(Path("other/Other.gkp")));
  EXPECT_EQ(app.project()->title(), "Other.gkp");
  EXPECT_EQ(app.frame()->outputBar()->list()->count(), 0) << "a project opened clears the Output window";
  EXPECT_EQ(wb::Profile::GetString("Window", "Directory", ""), Path("other"));

  app.frame()->AddOutputLine("Compilation Complete");
  ASSERT_TRUE(app.CloseProject());
  EXPECT_EQ(app.frame()->outputBar()->list()->count(), 0) << "and so does one closed";
}

}  // namespace
}  // namespace wbtest
