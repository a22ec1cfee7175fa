// The shell's dialogs: New with its checks and the New command behind it,
// Editor Options, Text Colors, the insert dialog's targets, F1 and Help;
// the program's message boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "colour_dialog.h"
#include "delete_app_dialog.h"
#include "editor_options_dialog.h"
#include "file_dialogs.h"
#include "help_checks.h"
#include "main_frame.h"
#include "message_dialog.h"
#include "new_dialog.h"
#include "program_editors.h"
#include "platform/debug.h"
#include "qt_boxes.h"
#include "wbshell/installation.h"
#include "wbshell/profile.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

using Dialogs = WorkbenchTest;

// The program's message boxes: Enter gives the button the caller made the
// default (No to "Save over it?"), not always the first.
TEST_F(Dialogs, EnterInAMessageBoxGivesItsDefaultButton) {
  // The destructor puts the saved hook back however the test ends, so later tests still get their
  // boxes recorded. SetMessageBoxHook hands back the hook it replaces, so one call both saves the
  // old one and clears it.
  struct Restore {
    plat::MessageBoxHook recording;
    ~Restore() { plat::SetMessageBoxHook(recording); }
  } restore{plat::SetMessageBoxHook(nullptr)};
  // Runs after the old hook is saved, so MessageBox brings up a real Qt box here and the recorder
  // can still be restored afterwards.
  qtboxes::InstallQtMessageBoxes();
  struct Case {
    UINT type;
    int answer;
  };
  // Without an MB_DEFBUTTON flag the first button is the default, so MB_YESNO answers IDYES.
  // MB_DEFBUTTON2 moves it to the second, No or Cancel, and MB_DEFBUTTON3 to the third.
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO | MB_ICONWARNING, IDYES},
      {MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Set up before the call, because MessageBox doesn't return until the box is closed. Return
    // goes to the box itself and not to a button, so it is the box's default that decides the
    // answer.
    qeltest::when_modal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(MessageBox(0, "Save over it?", "QEL", c.type), c.answer);
  }
}

TEST_F(Dialogs, NewRefusesANameWithASpaceAndStaysOpen) {
  wb::CNewDialog dialog(nullptr, true, "", "");
  dialog.show();
  auto* name = qeltest::find<QLineEdit>(&dialog, "fileName");
  // OK is greyed while the name is empty. A name with a space does enable it, as the click below
  // needs; the bad character is refused only when OK is pressed.
  EXPECT_FALSE(qeltest::find<QPushButton>(&dialog, "ok")->isEnabled());
  ASSERT_TRUE(qeltest::type_text(name, "my sales"));
  ASSERT_TRUE(qeltest::click(&dialog, "ok"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].text.startsWith("A filename cannot contain the following:\n  ~`!@#$"));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(qeltest::find<QCheckBox>(&dialog, "addToProject")->isEnabled());
}

TEST_F(Dialogs, NewBrowseShowsTheFolderCutToTheStatusWidth) {
  // Pads the path to exactly 36 characters: with a dir_ of 20, the separator and 15 letters make
  // up the rest. The sum needs a dir_ of no more than 35 characters.
  std::string folder = Path(std::string(36 - dir_.size() - 1, 'b'));
  ASSERT_EQ(folder.size(), 36u);
  std::filesystem::create_directories(folder);
  wb::CNewDialog dialog(nullptr, true, "", "");
  dialog.show();
  ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(&dialog, "location"), QString::fromStdString(folder)));
  QString status;
  // The text is copied out while the browser is still open, since its label can't be counted on
  // once the dialog has been rejected.
  qeltest::when_modal([&](QWidget* browser) {
    status = qeltest::find<QLabel>(browser, "browseStatus")->text();
    qobject_cast<QDialog*>(browser)->reject();
  });
  ASSERT_TRUE(qeltest::click(&dialog, "browse"));
  // 36 characters is one too many: the first 35 are kept and three dots added, so the status is 38
  // characters long.
  EXPECT_EQ(status.toStdString(), folder.substr(0, 35) + "...");
}

TEST_F(Dialogs, NewProgramWithAProjectOpenJoinsIt) {
  wb::CNewDialog dialog(nullptr, false, QString::fromStdString(Path("proj")), "Sales.gkp");
  dialog.show();
  // The program type is chosen first; the box for joining the project is looked at only after
  // that.
  ASSERT_TRUE(qeltest::click(&dialog, "typeProgram"));
  auto* add = qeltest::find<QCheckBox>(&dialog, "addToProject");
  ASSERT_TRUE(add->isEnabled());
  ASSERT_TRUE(qeltest::click(add));
  EXPECT_EQ(qeltest::find<QLineEdit>(&dialog, "project")->text(), "Sales.gkp");
  // Joining the project locks the location field. OK stays greyed because no file name has been
  // typed yet.
  EXPECT_FALSE(qeltest::find<QLineEdit>(&dialog, "location")->isEnabled());
  EXPECT_FALSE(qeltest::find<QPushButton>(&dialog, "ok")->isEnabled());
}

TEST_F(Dialogs, NewCommandMakesAProjectAndRefusesAnOldProjectsFolder) {
  wb::CWorkbenchApp& app = Start();
  // The folder has no .gkp and the file holds a single letter, so it is the file's presence that
  // marks an existing project, not readable contents.
  Write("old/Ani.kx", "x");
  auto fill = [this](const std::string& name, const std::string& location) {
    // Captures by value, because the returned handler runs after fill has returned and its
    // parameters are gone.
    return [=](QWidget* w) {
      qeltest::type_text(qeltest::find<QLineEdit>(w, "location"), QString::fromStdString(location));
      qeltest::type_text(qeltest::find<QLineEdit>(w, "fileName"), QString::fromStdString(name));
      qeltest::click(w, "ok");
    };
  };
  // The refused location brings the dialog back; the second answer is taken.
  qeltest::when_modal([&](QWidget* w) {
    // The handler for the second dialog is set before the first is answered, since pressing OK on
    // the refused folder is what brings the dialog up again. The next line then answers the first
    // dialog directly.
    qeltest::when_modal(fill("Sales", Path("new")));
    fill("Sales", Path("old"))(w);
  });
  app.New(true);
  ASSERT_FALSE(boxes().empty());
  EXPECT_EQ(boxes()[0].text, "This location already contains an existing project, please choose another directory.");
  ASSERT_NE(app.project(), nullptr);
  EXPECT_EQ(app.project()->pathName(), Path("new/Sales.gkp"));
  EXPECT_TRUE(std::filesystem::exists(Path("new/Sales.gkp")));
  // The folder remembered is the accepted one, not the one refused before it.
  EXPECT_EQ(wb::Profile::GetString("Window", "Directory", ""), Path("new"));
}

TEST_F(Dialogs, EditorOptionsKeepsOpenOnATabSizeOfZero) {
  wb::EditorSettings settings;
  wb::CEditorOptionsDlg dialog(nullptr, settings, {"Courier New", "Monospace"});
  dialog.show();
  // Zero is the nearest value below the allowed range of 1 to 64. accept() then shows the message
  // and returns with the dialog still open, so the same dialog can be corrected and accepted.
  ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(&dialog, "tabSize"), "0"));
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Please enter an integer between 1 and 64.");
  ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(&dialog, "tabSize"), "4"));
  // Index 1 is the second font handed to the constructor, Monospace.
  qeltest::find<QComboBox>(&dialog, "fontName")->setCurrentIndex(1);
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.settings().tabSize, 4);
  EXPECT_EQ(dialog.settings().fontName, "Monospace");
}

TEST_F(Dialogs, TextColorsApplyCancelAndTheMargin) {
  wb::TextColors start = wb::TextColors::Defaults(wb::WindowColour());
  wb::TextColors applied = start;
  int applies = 0;
  // The callback is the sole writer of applied and applies after this point, so they show exactly
  // what Apply passed on and how often.
  wb::CTextColorDlg dialog(nullptr, start, [&](const wb::TextColors& c) {
    applied = c;
    ++applies;
  });
  // Left empty, it makes the chooser answer as a cancelled colour dialog would.
  std::optional<wb::ColorRef> customAnswer;
  dialog.SetCustomChooser([&](wb::ColorRef) { return customAnswer; });
  dialog.show();
  QComboBox* fore = dialog.foreground();
  auto* apply = qeltest::find<QPushButton>(&dialog, "apply");
  EXPECT_FALSE(apply->isEnabled());
  // Blue is the high byte of these colour values, so 0xFF0000 is blue and not red.
  EXPECT_EQ(fore->currentText(), "Blue");  // keywords: 0xFF0000

  // "Custom..." cancelled: the colour stays, Apply is enabled all the same.
  fore->setCurrentIndex(wb::kCustomColour);
  // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the user, so the
  // test emits it itself.
  emit fore->activated(wb::kCustomColour);
  EXPECT_EQ(dialog.choice().current().fore, 0xFF0000u);
  EXPECT_EQ(fore->currentText(), "Custom...");
  EXPECT_TRUE(apply->isEnabled());

  fore->setCurrentIndex(2);
  emit fore->activated(2);  // Gray
  ASSERT_TRUE(qeltest::click(apply));
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(applied[wb::TextKind::Keyword].fore, 0x969696u);
  dialog.reject();
  EXPECT_EQ(applied[wb::TextKind::Keyword].fore, 0x969696u);  // Cancel keeps what Apply gave

  wb::CTextColorDlg margin(nullptr, start, nullptr);
  // Needed for the checks below: isVisible() is false for every child of a window that isn't
  // shown.
  margin.show();
  margin.categories()->setCurrentRow(wb::kLeftMargin);
  // The margin has only a background to choose, so the foreground list is hidden, and it returns
  // with a text category.
  EXPECT_FALSE(margin.foreground()->isVisible());
  EXPECT_EQ(margin.background()->currentText(), "Pale Brown");
  margin.categories()->setCurrentRow(0);
  EXPECT_TRUE(margin.foreground()->isVisible());
}

TEST_F(Dialogs, InsertTargetsChooseTheFilter) {
  wb::CDlgAddTo single({"Project Sales"}, "Project Files (*.ks; *.dll)|*.ks; *.dll||", nullptr);
  EXPECT_FALSE(single.targets()->isEnabled());
  EXPECT_EQ(single.targets()->currentText(), "Project Sales");

  wb::CDlgAddTo two({"Project Sales", "Application main"},
                    "Project Files (*.ks; *.dll)|*.ks; *.dll|Application Files (*.fun; *.inc)|*.fun; *.inc||",
                    nullptr);
  EXPECT_TRUE(two.targets()->isEnabled());
  // The filter string holds pairs of label and pattern split by bars, in the order of the targets,
  // so target 1 picks the second pair. Qt separates patterns by spaces, hence no semicolon in the
  // result.
  two.targets()->setCurrentIndex(1);
  EXPECT_EQ(two.selectedNameFilter(), "Application Files (*.fun *.inc)");

  wb::CDlgCustomFileSaveAs save({}, "main.ks", "QEL Programs (*.ks)|*.ks||");
  EXPECT_EQ(save.formats()->count(), 1);
  EXPECT_EQ(save.formats()->currentText(), "ANSI");
}

TEST_F(Dialogs, ProgramEditorSaveAsAndEditorOptions) {
  std::string project = MakeProject("Sales", {"main.ks"});
  Write("proj/main.ks", "program\n  pymlog(\"hello\");\nendprogram\n");
  wb::CWorkbenchApp& app = Start({project});
  // Set before the file is opened, so that main.ks comes up in a ProgramEditView, which the cast
  // below relies on.
  wb::SetEditors(std::make_unique<wb::CProgramEditors>(app));
  ASSERT_TRUE(app.OpenFile(Path("proj/main.ks")));
  auto* view = qobject_cast<QWidget*>(app.frame()->documents().front()->view());
  auto* editor = dynamic_cast<ProgramEditView*>(view);
  ASSERT_NE(editor, nullptr);
  auto trigger = [&](const QString& text) {
    // The menu is built afresh for each command. If no entry has the text nothing runs, and the
    // checks after the call fail.
    auto menu = editor->BuildContextMenu();
    for (QAction* a : menu->actions())
      if (a->text() == text) a->trigger();
  };

  QString firstFormat;
  qeltest::when_modal([&](QWidget* w) {
    auto* dialog = qobject_cast<wb::CDlgCustomFileSaveAs*>(w);
    ASSERT_NE(dialog, nullptr);
    firstFormat = dialog->formats()->itemText(0);
    dialog->formats()->setCurrentText("Unicode");
    // Typed as the user does, into the active dialog: until it is active,
    // the name field does not take back main.ks's selection in the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(w, "fileNameEdit"), "copy.ks"));
    dialog->accept();
  });
  trigger("Save &As...");
  EXPECT_EQ(firstFormat, "ANSI") << "the document's own format first";
  // FF FE is the byte order mark of little-endian UTF-16, which shows that the chosen Unicode
  // format was used.
  EXPECT_EQ(Read("proj/copy.ks").substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Read("proj/main.ks").substr(0, 7), "program") << "the first file stays as it was";
  EXPECT_EQ(view->parentWidget()->windowTitle(), "copy.ks") << "the window names the file it now belongs to";

  qeltest::when_modal([&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Editor Options");
    ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(w, "tabSize"), "3"));
    static_cast<QDialog*>(w)->accept();
  });
  trigger("&Editor Options...");
  // Accepting the sheet must change both the frame's settings and the editor already open.
  EXPECT_EQ(app.frame()->editorSettings().tabSize, 3);
  EXPECT_EQ(editor->GetTabSize(), 3) << "the open editor follows";
}

// F1 in each of the shell's dialogs with a Help button presses that button,
// which opens the dialog's section of the guide the build writes (the
// Welcome dialog and the options sheet below, as the program opens them).
TEST_F(Dialogs, F1InEachDialogWithAHelpButtonPressesIt) {
  qthelptest::BuiltGuide guide;
  const wb::EditorSettings settings;
  const wb::TextColors colours = wb::TextColors::Defaults(wb::WindowColour());
  struct Case {
    const char* dialog;
    // A function and not a dialog, so each one is built only at its turn and destroyed before the
    // next. Those capturing by reference need settings and colours to outlive the table.
    std::function<QDialog*()> make;
    const char* section;
  };
  const Case cases[] = {
      {"New", [] { return new wb::CNewDialog(nullptr, true, "", ""); }, "a-new-project"},
      {"Editor Options", [&] { return new wb::CEditorOptionsDlg(nullptr, settings, {"Monospace"}); },
       "writing-and-compiling-a-program"},
      {"Text Colors", [&] { return new wb::CTextColorDlg(nullptr, colours, [](const wb::TextColors&) {}); },
       "writing-and-compiling-a-program"},
      {"Delete Application", [] { return new wb::CDeleteAppDlg(nullptr); }, "removing-an-application"},
      {"workbench Message",
       [] { return new wb::CWorkbenchMessageDlg(nullptr, "The build failed.", MB_ICONERROR, wb::kHelpBuildErrors); },
       "writing-and-compiling-a-program"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QDialog> dialog(c.make());
    dialog->show();
    EXPECT_EQ(qthelptest::ExpectHelpKeyPressesHelp(dialog.get()), guide.Page("workbench.html", c.section))
        << c.dialog;
  }
  EXPECT_TRUE(boxes().empty());
}

// The Welcome dialog at start and the options sheet are modal: F1 opens
// their section of the guide the build writes, which scrolls, follows a
// link and closes while the dialog stays open.
TEST_F(Dialogs, HelpFromTheModalWelcomeAndOptionsIsUsableWhileTheyStayOpen) {
  const std::string project = MakeProject("Sales", {"main.ks"});
  // Built without InitInstance, because the Welcome dialog runs inside that call and its handler
  // has to be set first.
  app_ = std::make_unique<wb::CWorkbenchApp>(wb::AppOptions{Path("bin"), false});
  qthelptest::BuiltGuide guide;
  auto usable = [&](const char* window, const char* section) {
    qeltest::when_modal([=, &guide](QWidget* up) {
      EXPECT_EQ(qthelptest::ExpectHelpKeyPressesHelp(up), guide.Page("workbench.html", section)) << window;
      qthelptest::ExpectUsableBeside(up);
      // Closing the dialog lets the InitInstance or OnCommand call that is waiting on it return.
      static_cast<QDialog*>(up)->reject();
    });
  };
  usable("the Welcome dialog", "starting-the-workbench");
  // Rejecting the Welcome dialog still counts as a successful start.
  ASSERT_TRUE(app_->InitInstance({}));
  ASSERT_TRUE(app_->OpenFile(project));
  usable("the options", "writing-and-compiling-a-program");
  app_->OnCommand(wb::kCmdOptions);
  EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace wbtest
