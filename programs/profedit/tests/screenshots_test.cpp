// Pictures of the main window with the Profile and Error Log windows and of
// each dialog.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QMdiArea>
#include <QPushButton>

#include "about_box.h"
#include "confirm_dialogs.h"
#include "edit_profile_dialog.h"
#include "export_dialog.h"
#include "prof_edit_app.h"
#include "profile_files.h"
#include "profile_fixture.h"
#include "progress_dialog.h"

namespace profedit_test {
namespace {

using profedit::CConfiguratorRun;
using profedit::CEditProfileDlg;
using profedit::CExportDialog;
using profedit::CProfEditApp;
using profedit::CProgessDlg;
using profedit::CRecreateProfileDialog;
using profedit::CUnsavedChangesDialog;
using profedit::ShowAboutBox;
using profedit::WindowKind;
using profedit::kErrorLog;
using profedit::kProfileText;

// Adds nothing to the folder fixture; it only gives the pictures a test suite name of their own.
class Pictures : public ProfileFolder {};

TEST_F(Pictures, MainWindowAndDialogs) {
  // Both files are written before the windows open, so the pictures show fixed text and need no
  // scan.
  Write(kProfileText, TwoTechnologyProfile());
  Write(kErrorLog, "** Start scan for SimMedia technology\n** SimMedia 1 Resource found\n\nERROR: line 3: unknown key\n");
  CProfEditApp app(ProgramDir());
  app.show();
  app.ShowWindowFile(WindowKind::ErrorLog, false, true);
  // Shown after the log, so that the profile is the active window when its view is handed to the
  // Edit Multiple IDs dialog.
  app.ShowWindowFile(WindowKind::Profile, false, false);
  app.findChild<QMdiArea*>()->tileSubWindows();
  EXPECT_TRUE(qeltest::screenshot(&app, "profedit_main"));

  CEditProfileDlg edit(&app, app.ActiveProfileView());
  // Start loads the technologies from the profile text, so it has to succeed before the picture is
  // taken.
  ASSERT_TRUE(edit.Start(kProfileText));
  EXPECT_TRUE(qeltest::screenshot(&edit, "profedit_edit_multiple_ids"));
  CExportDialog exportDialog(&app, ".");
  EXPECT_TRUE(qeltest::screenshot(&exportDialog, "profedit_export"));
  CRecreateProfileDialog recreate(&app);
  EXPECT_TRUE(qeltest::screenshot(&recreate, "profedit_recreate"));
  CUnsavedChangesDialog unsaved(&app);
  EXPECT_TRUE(qeltest::screenshot(&unsaved, "profedit_unsaved_changes"));

  // The dialogs above are only built and pictured, but the About box runs its own modal loop, so
  // its picture and its closing click have to be arranged beforehand.
  qeltest::when_modal([](QWidget* about) {
    EXPECT_TRUE(qeltest::screenshot(about, "profedit_about"));
    qeltest::click(about->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
  });
  ShowAboutBox(&app);

  CConfiguratorRun run;
  // The configurator rejects -q, so this run ends quickly and the picture shows a failure.
  ASSERT_TRUE(run.Start(ProgramDir(), {"-q"}));
  ASSERT_TRUE(run.Wait());
  CProgessDlg progress(&app, run);
  // The run is already over here, yet the dialog changes its title only as events are handled,
  // hence the wait.
  qeltest::wait_for([&] { return progress.windowTitle() == "Scan Complete"; }, "the run's end");
  EXPECT_TRUE(qeltest::screenshot(&progress, "profedit_progress"));
}

}  // namespace
}  // namespace profedit_test
