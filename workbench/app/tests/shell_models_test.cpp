// The shell's models without windows: command states, the New checks, the
// path search, UI hiding, the colour choice, the tree's labels and state
// file, and the file-type registration.
#include <filesystem>

#include "platform/path.h"
#include "wbhelpers/text_lines.h"
#include "wbshell/colour_choice.h"
#include "wbshell/command_line.h"
#include "wbshell/commands.h"
#include "wbshell/editor_options.h"
#include "wbshell/file_types.h"
#include "wbshell/frame_title.h"
#include "wbshell/hide_ui.h"
#include "wbshell/new_file.h"
#include "wbshell/output_lines.h"
#include "wbshell/path_search.h"
#include "wbshell/tree_menu.h"
#include "wbshell/tree_state.h"
#include "wbshell/window_layout.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

using ShellModels = WorkbenchTest;

TEST_F(ShellModels, ApplicationCommandsFollowTheSelectedTreeItem) {
  // The last value is the label selected in the tree. A function cannot be compiled as an
  // application, so the command is off and keeps its general wording.
  wb::ShellState s{true, false, false, false, "Sales.gkp", "main.fun"};
  EXPECT_FALSE(wb::StateOf(wb::kCmdCompileApplication, s).enabled);
  EXPECT_EQ(wb::StateOf(wb::kCmdCompileApplication, s).text, "C&ompile Application");
  // The extension counts whatever its case, and the label goes into the command's text exactly as
  // it stands in the tree.
  s.selectedTreeText = "MAIN.KS";
  EXPECT_TRUE(wb::StateOf(wb::kCmdCompileApplication, s).enabled);
  EXPECT_EQ(wb::StateOf(wb::kCmdRunApplication, s).text, "R&un MAIN.KS");
  EXPECT_EQ(wb::StateOf(wb::kCmdCompileProject, s).text, "&Compile Sales.gkp\tCtrl + F5");
  // While something is running the compile commands go off and Stop comes on; saving the project
  // is refused too, even though one is open.
  s.busy = true;
  EXPECT_FALSE(wb::StateOf(wb::kCmdCompileApplication, s).enabled);
  EXPECT_TRUE(wb::StateOf(wb::kCmdStopRunning, s).enabled);
  EXPECT_FALSE(wb::StateOf(wb::kCmdSaveProject, s).enabled);
  // An empty state has no project, which alone is enough to turn saving off.
  EXPECT_FALSE(wb::StateOf(wb::kCmdSaveProject, wb::ShellState{}).enabled);
}

TEST_F(ShellModels, CommandLineSwitchesAndFiles) {
  wb::CommandLine reg = wb::ParseCommandLine({"-regserver"});
  EXPECT_TRUE(reg.registerOnly);
  // The extension is compared without regard to case. A name with an unknown extension, such as
  // notes.txt, does not count as a file given.
  wb::CommandLine file = wb::ParseCommandLine({"/work/Sales.GKP"});
  EXPECT_FALSE(file.registerOnly);
  EXPECT_TRUE(file.fileGiven);
  EXPECT_FALSE(wb::ParseCommandLine({"notes.txt"}).fileGiven);
}

TEST_F(ShellModels, NewNamesAndLocations) {
  // The space is itself one of the forbidden characters. An empty message means that the name may
  // be used.
  std::string refused = wb::ForbiddenNameMessage("my sales");
  EXPECT_EQ(refused, std::string("A filename cannot contain the following:\n ") +
                         " ~`!@#$%^&*()-+={}[]|\"':;><,?/\t");
  EXPECT_EQ(wb::ForbiddenNameMessage("Sales"), "");
  // The extension is added only when the name lacks it in any case, so SALES.GKP does not become
  // SALES.GKP.gkp.
  EXPECT_EQ(wb::NewProjectPath("/p", "Sales"), "/p/Sales.gkp");
  EXPECT_EQ(wb::NewProjectPath("/p", "SALES.GKP"), "/p/SALES.GKP");
  EXPECT_EQ(wb::NewFilePath("/p", "Main.KS", ".ks"), "/p/Main.KS");

  // No .gkp lies in this folder: the .kx file alone makes it count as taken. In p below it is the
  // other way round, where an existing .gkp stands in the way only of a project with the same
  // name.
  Write("old/Ani.kx", "x");
  EXPECT_EQ(wb::NewProjectConflict(Path("old/New.gkp")),
            "This location already contains an existing project, please choose another directory.");
  Write("p/Sales.gkp", "x");
  EXPECT_EQ(wb::NewProjectConflict(Path("p/Sales.gkp")),
            "This project name conflicts with an existing project, please choose another name.");
  EXPECT_EQ(wb::NewProjectConflict(Path("p/Other.gkp")), "");

  EXPECT_TRUE(wb::MakeLocation(Path("made/deep")));
  EXPECT_TRUE(std::filesystem::is_directory(Path("made/deep")));
  // Sales.gkp is a file, so no folder can be made beneath it and the call has to report failure.
  EXPECT_FALSE(wb::MakeLocation(Path("p/Sales.gkp/under")));
}

TEST_F(ShellModels, ResolvePathSkipsEmptyItemsAndKeepsToTheList) {
  Write("src/main.ks", "x");
  Write("main.ks", "x");  // in the current folder: never tried when the list names folders
  std::filesystem::current_path(dir_);
  std::string out;
  // If an empty item between the semicolons were read as the current folder, the main.ks there
  // would be found and this search would succeed.
  setenv("WB_TEST_PATH", (";;" + Path("nothere") + ";").c_str(), 1);
  EXPECT_FALSE(wb::ResolvePath("WB_TEST_PATH", "main.ks", out, 260));
  setenv("WB_TEST_PATH", (";;" + Path("src") + ";").c_str(), 1);
  ASSERT_TRUE(wb::ResolvePath("WB_TEST_PATH", "main.ks", out, 260));
  EXPECT_EQ(out, Path("src/main.ks"));
  // The result is the length of src plus the 8 characters of "/main.ks", which is exactly the
  // limit given and still refused: the limit has to be larger than the path's length.
  EXPECT_FALSE(wb::ResolvePath("WB_TEST_PATH", "main.ks", out, Path("src").size() + 8));  // would not fit
  unsetenv("WB_TEST_PATH");
  EXPECT_TRUE(wb::ResolvePath("WB_TEST_PATH", "main.ks", out, 260));  // unset: "./"

  out.clear();
  // Without a variable the name is tried as it stands. It is handed back in 'out' even when the
  // file does not exist, and 'out' was cleared so that an older result cannot pass for it.
  EXPECT_FALSE(wb::ResolvePath(nullptr, "/no/such/file.ks", out, 260));
  EXPECT_EQ(out, "/no/such/file.ks");
  EXPECT_FALSE(wb::ResolvePath(nullptr, Path("src"), out, 260));  // a folder is no file
}

TEST_F(ShellModels, StatusPathsAreCut) {
  // Paths of up to 35 characters stay whole. One of 36 keeps its first 35 and gains three dots, so
  // the cut text is longer than the original.
  std::string path36(36, 'a');
  EXPECT_EQ(wb::StatusPath(path36), std::string(35, 'a') + "...");
  EXPECT_EQ(wb::StatusPath(std::string(35, 'b')), std::string(35, 'b'));
}

TEST_F(ShellModels, HideUiReadsItsSections) {
  wb::CHideUI none;
  // A missing file is no error: Init succeeds, hides nothing and shows no message.
  ASSERT_TRUE(none.Init(Path("windows/none.ini")));
  EXPECT_FALSE(none.anyHidden());
  EXPECT_TRUE(none.MenusToRemove({"&File", "&Project"}).empty());
  EXPECT_TRUE(boxes().empty());

  // Project and F10 are good keys. "Project=1" is refused because the whole line is the key, and
  // Chart because the toolbar section does not know it.
  Write("windows/hide.ini", "[MenuHide]\nProject\nProject=1\n[ShortcutKeyHide]\nF10\n[ToolbarHide]\nChart\n");
  wb::CHideUI hide;
  // Bad keys do not make Init fail; each one is reported in the order of the file and the good
  // ones still take effect.
  ASSERT_TRUE(hide.Init(Path("windows/hide.ini")));
  std::vector<qeltest::Box> shown = boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text.toStdString(), "Project=1 is not a valid key for the MenuHide section of QEL.ini.");
  EXPECT_EQ(shown[1].text.toStdString(), "Chart is not a valid key for the ToolbarHide section of QEL.ini.");
  bool hidden = false;
  EXPECT_TRUE(hide.GetHiddenState("ShortcutKey", "F10", hidden));
  EXPECT_TRUE(hidden);
  // The return value says that the name is known, the last argument whether it is hidden. That
  // variable is still true from F10, so the false below must have been written by this call.
  EXPECT_TRUE(hide.GetHiddenState("Menu", "Insert", hidden));
  EXPECT_FALSE(hidden);
  // The result holds positions in the list passed in, and the & marks are ignored: "&Project"
  // stands at index 1.
  EXPECT_EQ(hide.MenusToRemove({"&File", "&Project", "&Help"}), std::vector<int>{1});
}

TEST_F(ShellModels, ColourChoice) {
  wb::TextColors colours = wb::TextColors::Defaults(0xFFFFFF);
  colours[wb::TextKind::Keyword].fore = 0x969696;
  wb::ColourChoice choice(colours, 0xFFFFFF);
  // Foreground positions index the name table directly. Background positions are one higher,
  // because 0 is "Default" there, hence the - 1 further down.
  EXPECT_STREQ(wb::kColourNames[choice.foregroundPosition()].name, "Gray");
  EXPECT_EQ(choice.backgroundPosition(), 0);  // the window colour: "Default"

  // No colour came back, so the old one stays, yet Apply is available.
  choice.ChooseForeground(wb::kCustomColour, std::nullopt);  // the colour dialog cancelled
  EXPECT_EQ(choice.current().fore, 0x969696u);
  EXPECT_TRUE(choice.applyEnabled());
  choice.ChooseForeground(wb::kCustomColour, 0x123456);
  EXPECT_EQ(choice.foregroundPosition(), wb::kCustomColour);

  // The margin shows no text, so it has only a background to choose.
  choice.SelectCategory(wb::kLeftMargin);
  EXPECT_FALSE(choice.foregroundShown());
  choice.Defaults();
  EXPECT_STREQ(wb::kColourNames[choice.backgroundPosition() - 1].name, "Pale Brown");

  wb::TextColors applied = colours;
  // Defaults reset all categories and not just the margin, so the keyword colours changed above
  // are gone as well. Apply writes into the object passed in and leaves nothing more to apply.
  choice.Apply(applied);
  EXPECT_FALSE(choice.applyEnabled());
  EXPECT_EQ(applied, wb::TextColors::Defaults(0xFFFFFF));
}

TEST_F(ShellModels, TextColoursAreStoredUnderTheirNames) {
  wb::TextColors colours = wb::TextColors::Defaults(0xEEEEEE);
  colours[wb::TextKind::Identifier].fore = 0x010203;
  colours.Save();
  wb::TextColors read;
  // Loaded with another window colour than the one saved with, so that stored values have to win
  // over the defaults made from it.
  read.Load(0x111111);
  EXPECT_EQ(read, colours);
  // The stored name has this spelling; changing it would cut the program off from colours already
  // saved.
  EXPECT_STREQ(wb::TextColors::ValueSuffix(wb::TextKind::Identifier), "Indentifier");
}

TEST_F(ShellModels, TreeLabelsGiveMenusAndImages) {
  // The beginning of the label decides before the extension does, so this .fun file is an
  // application.
  EXPECT_EQ(wb::KindOfLabel("application.fun"), wb::NodeKind::Application);
  EXPECT_EQ(wb::TreeMenuCommands(wb::KindOfLabel("application.fun")).front(), wb::kCmdTreeAddFile);
  EXPECT_EQ(wb::KindOfLabel("Project Sales"), wb::NodeKind::Project);
  EXPECT_EQ(wb::KindOfLabel("RLLs"), wb::NodeKind::Folder);
  // A label of no known kind gets no commands at all.
  EXPECT_TRUE(wb::TreeMenuCommands(wb::KindOfLabel("notes.txt")).empty());
  EXPECT_EQ(wb::TreeMenuText(wb::kCmdTreeCompile, wb::NodeKind::Program), "&Compile Application");
  EXPECT_EQ(wb::TreeImage("RLLs", false, false), 0);
  // With both flags set the picture is 1 even for a label that says nothing; with them clear the
  // label decides, its extension in any case.
  EXPECT_EQ(wb::TreeImage("x", true, true), 1);
  EXPECT_EQ(wb::TreeImage("main.KS", false, false), 3);
  EXPECT_EQ(wb::TreeImage("db.dll", false, false), 4);
  EXPECT_EQ(wb::DockingText(true), "Doc&k");
  EXPECT_EQ(wb::DockingText(false), "&Undock");
}

// A new tree with each node closed, so that a node found open in a test was opened by the code
// under test.
wb::TreeNode SampleTree() {
  wb::TreeNode root{"Project demo", "demo.gkp", false, {}};
  root.children.push_back({"Application main", "main.ks", false, {{"main.ks", "main.ks", false, {}}}});
  root.children.push_back({"RLLs", "RLLs", false, {}});
  return root;
}

TEST_F(ShellModels, TreeStateAppliesLinesInOrderAndReportsAnUnfinishedLast) {
  wb::TreeNode root = SampleTree();
  wb::TextLineWriter file;
  file.WriteLine("Application main");  // not visible yet: the root is collapsed
  file.WriteLine("Project demo");
  // The last line is written as two-byte characters, low byte first, without a line end: 16
  // characters make 32 bytes. The length is passed because the text holds zero bytes, and a plain
  // string would end at the first one.
  std::string bytes = file.bytes() + std::string("A\0p\0p\0l\0i\0c\0a\0t\0i\0o\0n\0 \0m\0a\0i\0n\0", 32);
  wb::ApplyTreeState(root, bytes, "demo.gks");
  EXPECT_TRUE(root.expanded);
  EXPECT_FALSE(root.children[0].expanded);
  std::vector<qeltest::Box> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption.toStdString(), "Custom Tree");
  EXPECT_TRUE(shown[0].text.contains("line 3\nReading file 'demo.gks'.")) << shown[0].text.toStdString();
}

TEST_F(ShellModels, TreeStateRoundTripsBesideTheProject) {
  wb::TreeNode root = SampleTree();
  root.expanded = root.children[0].expanded = true;
  ASSERT_TRUE(wb::SaveTreeState(root, Path("demo.gkp")));
  // Loading starts from a closed tree, so the open nodes can only come from the saved file.
  wb::TreeNode read = SampleTree();
  wb::LoadTreeState(read, Path("demo.gkp"));
  EXPECT_TRUE(read.expanded);
  EXPECT_TRUE(read.children[0].expanded);
  EXPECT_FALSE(read.children[1].expanded);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ShellModels, OutputExtentGrowsAndResets) {
  wb::OutputLines out;
  // The extent is the text's width and half as much again: 200 gives 300. A narrower line does not
  // shrink it.
  EXPECT_EQ(out.Add("long", 200), 300);
  EXPECT_EQ(out.Add("short", 10), 300);
  EXPECT_FALSE(out.HasErrors());
  out.Add("main.ks(3) : Error: x", 10);
  EXPECT_TRUE(out.HasErrors());
  out.Reset();
  // Reset forgets the widest line too, so a width of 10 now gives 15 and no longer 300.
  EXPECT_EQ(out.Add("short", 10), 15);
}

TEST_F(ShellModels, EditorOptionRangesAndFonts) {
  EXPECT_FALSE(wb::kTabSizeRange.Holds(0));
  EXPECT_TRUE(wb::kTabSizeRange.Holds(64));
  EXPECT_FALSE(wb::kFontSizeRange.Holds(73));
  // Case is ignored and the first partial match wins: "courier" gives Courier New at 1, although
  // the exact name stands at 2. With no match the first font is taken, and -1 is left for an empty
  // list.
  EXPECT_EQ(wb::FontIndex({"Arial", "Courier New", "Courier"}, "courier"), 1);
  EXPECT_EQ(wb::FontIndex({"Arial"}, "Times"), 0);
  EXPECT_EQ(wb::FontIndex({}, "Times"), -1);
}

TEST_F(ShellModels, FrameTitles) {
  // The document's name is joined on with a dash only when there is a project; without one it is
  // the whole title.
  EXPECT_EQ(wb::FrameTitle({"Sales.gkp", false, false, "", ""}), "Sales.gkp");
  EXPECT_EQ(wb::FrameTitle({"Sales.gkp", true, false, "main.ks", "main.ks"}), "Sales.gkp - main.ks");
  EXPECT_EQ(wb::FrameTitle({"", true, false, "main.ks", "main.ks"}), "main.ks");
}

// New windows of a 900 x 600 area with 20-pixel title bars: whole inside
// their pane, cascading past the shown ones, round again when the pane is
// full; the debugger's windows share the area.
TEST_F(ShellModels, NewWindowsCascadeInsideTheirPartOfTheArea) {
  using wb::AreaPane;
  struct Case {
    const char* name;
    AreaPane pane;
    std::vector<wb::Corner> shown;
    wb::Rect place;
  };
  // A document window takes three quarters of the area: 900 x 600 gives 675 x 450. Each step is
  // one title bar, 20 pixels right and down, and the first free corner is used. After eight
  // windows the next corner would be 160, and 160 + 450 = 610 passes the bottom, so placing starts
  // again at 0, 0. Tasks and Watch share the left 300 pixels, 400 high and 200 high, and sources
  // cascade from 300 on, where a window at 0, 0 does not count.
  const Case cases[] = {
      {"first document", AreaPane::Document, {}, {0, 0, 675, 450}},
      {"second", AreaPane::Document, {{0, 0}}, {20, 20, 695, 470}},
      {"a gap is filled first", AreaPane::Document, {{20, 20}}, {0, 0, 675, 450}},
      {"the fourth", AreaPane::Document, {{0, 0}, {20, 20}, {40, 40}}, {60, 60, 735, 510}},
      {"full pane: round again", AreaPane::Document,
       {{0, 0}, {20, 20}, {40, 40}, {60, 60}, {80, 80}, {100, 100}, {120, 120}, {140, 140}},
       {0, 0, 675, 450}},
      {"Tasks", AreaPane::Tasks, {}, {0, 0, 300, 400}},
      {"Watch", AreaPane::Watch, {{0, 0}}, {0, 400, 300, 600}},
      {"first source", AreaPane::Source, {{0, 0}}, {300, 0, 860, 560}},
      {"second source", AreaPane::Source, {{0, 0}, {300, 0}}, {320, 20, 880, 580}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wb::Rect r = wb::PlaceInPane(c.pane, 900, 600, 20, c.shown);
    EXPECT_EQ(r, c.place) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, 900);
    EXPECT_LE(r.bottom, 600);
  }
  // An area too small for any step still gets one window whole inside.
  const wb::Rect tiny = wb::PlaceInPane(AreaPane::Document, 30, 10, 20, {{0, 0}});
  // Three quarters of 30 x 10, rounded down, are 22 x 7. The corner at 0, 0 is taken, but one step
  // of 20 would end at 42 and pass the edge of 30, so the new window covers the old one.
  EXPECT_EQ(tiny, (wb::Rect{0, 0, 22, 7}));
}

TEST_F(ShellModels, FileTypesRegisterInTheUsersDataFolderOnly) {
  // The program's path is only written into the entry; nothing has to exist there for the
  // registration to succeed.
  ASSERT_TRUE(wb::RegisterFileTypes("/opt/qel/bin/workbench"));
  std::string mime = Read("data/mime/packages/qel-workbench.xml");
  EXPECT_NE(mime.find("<glob pattern=\"*.gkp\""), std::string::npos);
  std::string desktop = Read("data/applications/qel-workbench.desktop");
  EXPECT_NE(desktop.find("Exec=\"/opt/qel/bin/workbench\" %F"), std::string::npos);
  // The semicolon belongs to the check, since the desktop entry format ends each item of a list
  // with one.
  EXPECT_NE(desktop.find("application/x-qel-project;"), std::string::npos);
}

}  // namespace
}  // namespace wbtest
