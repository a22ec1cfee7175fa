// The Output and Project windows: error lines to the editor, the docking
// entries, the tree's root, menus and expanded state.
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include "main_frame.h"
#include "output_bar.h"
#include "project_bar.h"
#include "wbshell/profile.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

using ProjectWindows = WorkbenchTest;

// Separators are left out because they have no text to compare. The & marks stay in, so the
// expected lists check the shortcut letters too.
QStringList Texts(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) out << a->text();
  return out;
}

void DoubleClickRow(QListWidget* list, int row) {
  QRect r = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

TEST_F(ProjectWindows, ADoubleClickedErrorLineAsksTheEditorForItsLine) {
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks"})});
  wb::COutputBar* output = app.frame()->outputBar();
  // The bar has to be on screen, or the rows would have no place for the clicks below.
  app.frame()->ShowOutputBar();
  output->AddLine(QString::fromStdString(Path("proj/main.ks") + "(12) : Error: unknown name 'x'"));
  output->AddLine("Compiling main.ks");
  EXPECT_TRUE(output->HasErrors());
  // The line without a file and number is tried first, while the record of editor calls is still
  // empty; one call after the next double click then belongs to the error line alone.
  DoubleClickRow(output->list(), 1);
  EXPECT_TRUE(editorCalls_->empty());
  DoubleClickRow(output->list(), 0);
  ASSERT_EQ(editorCalls_->size(), 1u);
  EXPECT_EQ(editorCalls_->front().path, Path("proj/main.ks"));
  // The message counts lines from 1 and the editor from 0, so (12) arrives as 11.
  EXPECT_EQ(editorCalls_->front().line, 11);
  output->ResetList();
  EXPECT_FALSE(output->HasErrors());
  EXPECT_EQ(output->list()->count(), 0);
}

TEST_F(ProjectWindows, DockingEntriesFollowTheWindowsState) {
  wb::CWorkbenchApp& app = Start();
  wb::COutputBar* output = app.frame()->outputBar();
  app.frame()->ShowOutputBar();
  // The caller owns the menu. It is made for the state the window has at that moment, so a new one
  // is needed after each change of docking.
  std::unique_ptr<QMenu> docked(output->CreateContextMenu());
  EXPECT_EQ(Texts(docked.get()), (QStringList{"&Undock", "&Hide"}));
  output->ToggleDocking();
  EXPECT_TRUE(output->isFloating());
  std::unique_ptr<QMenu> floating(output->CreateContextMenu());
  EXPECT_EQ(Texts(floating.get()), (QStringList{"Doc&k", "&Hide"}));
  output->ToggleDocking();
  EXPECT_FALSE(output->isFloating());
  // Docking again must bring the window back to the bottom edge and not merely end its floating.
  EXPECT_EQ(app.frame()->dockWidgetArea(output), Qt::BottomDockWidgetArea);
}

TEST_F(ProjectWindows, SetProjectRootShowsTheProjectsTitle) {
  wb::CWorkbenchApp& app = Start();
  wb::CProjectBar* bar = app.frame()->projectBar();
  // The paths in this test are only text and no such files are made. The label drops folder and
  // extension: /work/demo.gkp gives "Project demo".
  bar->SetProjectRoot("/work/demo.gkp");
  ASSERT_EQ(bar->model()->rowCount(), 1);
  EXPECT_EQ(bar->model()->item(0)->text(), "Project demo");
  bar->AddApplication("/work/main.ks");
  bar->AddFileItem("/work/util.fun");
  // The application's first row is its own program, so util.fun, added after it, is child 1. It
  // goes under the application without being told which one, and its label is the whole path
  // passed in.
  QStandardItem* application = bar->model()->item(0)->child(0);
  EXPECT_EQ(application->text(), "Application main");
  ASSERT_EQ(application->rowCount(), 2);
  EXPECT_EQ(application->child(1)->text(), "/work/util.fun");
}

TEST_F(ProjectWindows, TreeMenusComeFromTheLabels) {
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks", "application.fun"})});
  wb::CProjectBar* bar = app.frame()->projectBar();
  QStandardItemModel* model = bar->model();
  // This function file is chosen for its name: a label that begins with "application" is taken for
  // an application, so it gets Add File and the commands of one.
  QModelIndex found = model->match(model->index(0, 0), Qt::DisplayRole, "application.fun", 1,
                                   Qt::MatchRecursive | Qt::MatchExactly).value(0);
  ASSERT_TRUE(found.isValid());
  std::unique_ptr<QMenu> menu(bar->tree()->CreateContextMenu(found, false, false));
  EXPECT_EQ(Texts(menu.get()), (QStringList{"&Add File...", "&Compile Application", "&Run Application",
                                            "&Debug Application", "De&lete", "&Undock", "&Hide"}));
  // With both flags set, the commands that change the project are greyed and the docking entry
  // reads "Doc&k"; with both clear, as above, it reads "&Undock".
  std::unique_ptr<QMenu> busy(bar->tree()->CreateContextMenu(model->index(0, 0), true, true));
  EXPECT_EQ(Texts(busy.get()).front(), "&Add Application...");
  EXPECT_FALSE(busy->actions().front()->isEnabled());
  EXPECT_EQ(Texts(busy.get()).back(), "&Hide");
  EXPECT_TRUE(Texts(busy.get()).contains("Doc&k"));
}

TEST_F(ProjectWindows, InsertDeleteAndExpandedStateSurviveSaveAndReopen) {
  std::string project = MakeProject("Sales", {"main.ks", "util.fun"});
  Write("proj/other.ks", "program\nendprogram\n");
  wb::CWorkbenchApp& app = Start({project});
  wb::CProjectBar* bar = app.frame()->projectBar();
  QStandardItemModel* model = bar->model();
  // Looks the row up by label at each use, as inserting and deleting rows would make a kept index
  // stale. An unknown label gives an invalid index, which the checks below use as proof that a row
  // is gone.
  auto index = [&](const QString& label) {
    return model->match(model->index(0, 0), Qt::DisplayRole, label, 1, Qt::MatchRecursive | Qt::MatchExactly)
        .value(0);
  };
  // Insert through the project's Add Application dialog.
  bar->tree()->setCurrentIndex(index("Project Sales"));
  qeltest::when_modal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    // The name as the user enters it, in the active dialog: there selectFile
    // leaves the name field as it was and Open goes into the folder instead.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* name = qeltest::find<QLineEdit>(dialog, "fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(Path("proj/other.ks")));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // Sends the command as the tree's menu would. It returns only after the dialog has been
  // answered, so the new row can be checked at once.
  emit bar->treeCommand(wb::kCmdTreeAddApplication);
  ASSERT_TRUE(index("Application other").isValid());
  // Delete the function through the keyboard.
  bar->tree()->setCurrentIndex(index("util.fun"));
  // No dialog handler is set here: a function is expected to go without a question, unlike the
  // program in the next test.
  QTest::keyClick(bar->tree(), Qt::Key_Delete);
  EXPECT_FALSE(index("util.fun").isValid());
  // Two rows are left open and one closed, so a tree that came back all open or all closed would
  // fail.
  bar->tree()->setExpanded(index("Project Sales"), true);
  bar->tree()->setExpanded(index("Application other"), true);
  bar->tree()->setExpanded(index("Application main"), false);  // selecting util.fun opened it
  ASSERT_TRUE(app.SaveProject());
  Stop();

  wb::CWorkbenchApp& again = Start({project});
  wb::CProjectBar* reopened = again.frame()->projectBar();
  QStandardItemModel* m = reopened->model();
  // A second lookup is needed because the first one refers to the model of the workbench that was
  // stopped.
  auto at = [&](const QString& label) {
    return m->match(m->index(0, 0), Qt::DisplayRole, label, 1, Qt::MatchRecursive | Qt::MatchExactly).value(0);
  };
  ASSERT_TRUE(at("Application other").isValid());
  EXPECT_FALSE(at("util.fun").isValid());
  EXPECT_TRUE(reopened->tree()->isExpanded(at("Project Sales")));
  EXPECT_TRUE(reopened->tree()->isExpanded(at("Application other")));
  EXPECT_FALSE(reopened->tree()->isExpanded(at("Application main")));
  EXPECT_FALSE(Read("proj/Sales.gks").empty());
  // The message is only evaluated when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(boxes().empty()) << boxes().front().text.toStdString();
}

TEST_F(ProjectWindows, DeletingAProgramAsksFirstUnlessTurnedOff) {
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks", "other.ks"})});
  wb::CProjectBar* bar = app.frame()->projectBar();
  // Serves as both check and step: it tells whether the row exists, and if so makes it current,
  // which is the row the delete command acts on.
  auto select = [&](const QString& label) {
    QStandardItemModel* m = bar->model();
    QModelIndex found =
        m->match(m->index(0, 0), Qt::DisplayRole, label, 1, Qt::MatchRecursive | Qt::MatchExactly).value(0);
    if (found.isValid()) bar->tree()->setCurrentIndex(found);
    return found.isValid();
  };
  ASSERT_TRUE(select("other.ks"));
  qeltest::when_modal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Delete Application");
    qobject_cast<QDialog*>(w)->reject();
  });
  emit bar->treeCommand(wb::kCmdTreeDelete);
  // After the refusal the program must still be there, and selecting it again makes it the target
  // of the second delete.
  EXPECT_TRUE(select("other.ks"));
  wb::Profile::WriteInt("Window", "ShowDeleteAppDlg", 0);
  // With the setting at 0 no dialog is expected, so none is prepared for.
  emit bar->treeCommand(wb::kCmdTreeDelete);
  EXPECT_FALSE(select("other.ks"));
  EXPECT_TRUE(select("main.ks"));
}

}  // namespace
}  // namespace wbtest
