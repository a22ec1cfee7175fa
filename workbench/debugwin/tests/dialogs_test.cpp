/*
 * Drives the debugger's dialogs by widget name and compares what they show, send and store with
 * what is expected. RecordingOptions takes the option calls and the inherited calls object the
 * breakpoint calls, so both the values and their order can be checked. TaskList comes first
 * wherever titles, source lines or variable names are looked up in a running task.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include "debug_windows_fixture.h"
#include "debugwinqt/breakpoints_dialog.h"
#include "debugwinqt/dialog_help.h"
#include "debugwinqt/option_dialogs.h"
#include "platform/debug.h"

namespace dwtest {
namespace {

// Keeps options in memory: Get reads values, Set changes them and logs the call in sets in order,
// and stored and forgotten record the calls made by option name.
class RecordingOptions : public DebugOptionAccess {
 public:
  std::int32_t Get(std::int32_t option, std::int32_t& value) override {
    // Indexing the map adds a missing option as 0, so an unlisted number reads as off and not as a
    // failure.
    value = values[option];
    return 0;
  }
  std::int32_t Set(std::int32_t option, std::int32_t value) override {
    values[option] = value;
    sets.push_back({option, value});
    return 0;
  }
  void Store(const char* name, std::int32_t value) override { stored[name] = value; }
  void Forget(const char* name) override { forgotten.push_back(name); }

  std::map<std::int32_t, std::int32_t> values = {{1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 1}};
  std::vector<std::pair<std::int32_t, std::int32_t>> sets;
  std::map<std::string, std::int32_t> stored;
  std::vector<std::string> forgotten;
};

class DebugDialogs : public DebugRunWindows {
 protected:
  // The recorded sets are cleared last because adding the breakpoints already sends them; the
  // tests then count only what the dialog does.
  void TwoBreakpoints() {
    TaskList(dbg::kTaskExecuting);
    windows->Breakpoints().Add(CBreakpoint::Line(0, Offset(7)));
    windows->Breakpoints().Add(CBreakpoint::Line(0, Offset(12)));
    calls.sets.clear();
  }
  RecordingOptions options;
};

TEST_F(DebugDialogs, BreakpointsRemovedInTheDialogGoOnlyWithOk) {
  TwoBreakpoints();
  // Cancel has to run first: it leaves both breakpoints for the second pass, while OK empties the
  // list.
  for (bool ok : {false, true}) {
    BreakpointsDialog dialog(windows->Breakpoints(), windows->Run(), nullptr);
    ASSERT_EQ(dialog.Rows()->count(), 2);
    EXPECT_EQ(dialog.Rows()->item(0)->text(), QStringLiteral("Task   0   loop.ks(12)"));
    ASSERT_TRUE(qeltest::click(&dialog, QStringLiteral("removeAll")));
    EXPECT_EQ(dialog.Rows()->count(), 0);
    if (ok)
      dialog.accept();
    else
      dialog.reject();
    EXPECT_EQ(windows->Breakpoints().Entries().size(), ok ? 0u : 2u);
    EXPECT_EQ(calls.clears.size(), ok ? 2u : 0u);
  }
}

TEST_F(DebugDialogs, BreakpointsOkSetsTheRemainingAgain) {
  TwoBreakpoints();
  BreakpointsDialog dialog(windows->Breakpoints(), windows->Run(), nullptr);
  dialog.Rows()->item(0)->setSelected(true);
  ASSERT_TRUE(qeltest::click(&dialog, QStringLiteral("remove")));
  dialog.accept();
  // OK clears both breakpoints, the kept one too, and sets the kept one again: two clears and one
  // set for one removed row.
  EXPECT_EQ(calls.clears.size(), 2u);
  ASSERT_EQ(calls.sets.size(), 1u);
  EXPECT_EQ(calls.sets[0].offset, Offset(7));
}

TEST_F(DebugDialogs, LoadTaskPassesArgumentsUpToTheLastFilled) {
  std::u16string name;
  std::vector<std::u16string> args;
  bool paused = false;
  LoadTaskDialog dialog(options, [&](const std::u16string& n, const std::vector<std::u16string>& a, bool p) {
    name = n;
    args = a;
    paused = p;
    return 0;
  });
  qeltest::find<QLineEdit>(&dialog, QStringLiteral("programName"))->setText(QStringLiteral("prog"));
  qeltest::find<QLineEdit>(&dialog, QStringLiteral("arg3"))->setText(QStringLiteral("c"));
  dialog.accept();
  // Only the third field is filled. The two empty ones before it are passed to keep c in third
  // place, and nothing follows it.
  EXPECT_EQ(args, (std::vector<std::u16string>{u"", u"", u"c"}));
  EXPECT_TRUE(paused) << "new tasks start paused by the option";
  EXPECT_TRUE(name.ends_with(u"/prog"));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(DebugDialogs, LoadTaskFailureIsShown) {
  LoadTaskDialog dialog(options, [](auto&, auto&, bool) { return 905; });
  dialog.accept();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, QStringLiteral("DbgLoad/StartTask failed, code=905"));
  EXPECT_EQ(boxes()[0].caption, QStringLiteral("Error Loading Task"));
}

TEST_F(DebugDialogs, AutoBreakpointsSendAndStoreEachOption) {
  options.values[dbg::kDbgOptBreakOnRestart] = 0;
  AutoBreakpointsDialog dialog(options);
  EXPECT_FALSE(dialog.Box(dbg::kDbgOptBreakOnRestart)->isChecked());
  EXPECT_TRUE(dialog.Box(dbg::kDbgOptBreakOnBiFail)->isChecked());
  dialog.Box(dbg::kDbgOptBreakOnVarTruncate)->setChecked(false);
  dialog.accept();
  // Options go out in the order 1, 2, 3, 5, 4, and the comparison is by position. Unchanged
  // options are sent as well.
  const std::vector<std::pair<std::int32_t, std::int32_t>> sent = {{1, 1}, {2, 0}, {3, 1}, {5, 1}, {4, 0}};
  EXPECT_EQ(options.sets, sent);
  EXPECT_EQ(options.stored["BreakOnVarTruncate"], 0);
  EXPECT_EQ(options.stored["NewTasksPaused"], 1);
}

TEST_F(DebugDialogs, ClearingTheEventsOptionTurnsItOffForThisRun) {
  TaskList(dbg::kTaskExecuting);
  kdm::DebugEvent event;
  event.kind = 2;
  event.text = u"getdigits failed";
  event.offset = Offset(12);
  // One frame numbered -1 without arguments; it is listed as program() at the line of the event's
  // offset.
  event.frames = {{-1, {}}};
  windows->UseOptions(options);
  bool shown = false;
  // The handler is registered before the event because OnDebugEvent returns only after the modal
  // dialog has closed. The shown flag proves that the checks inside ran.
  qeltest::when_modal([&](QWidget* w) {
    shown = true;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Task   0: Built-In Function Error"));
    auto* frames = qeltest::find<QTableWidget>(w, QStringLiteral("frames"));
    EXPECT_EQ(frames->item(0, 0)->text(), QStringLiteral("loop.ks(12)"));
    EXPECT_EQ(frames->item(0, 1)->text(), QStringLiteral("program()"));
    qeltest::find<QCheckBox>(w, QStringLiteral("option"))->setChecked(false);
    static_cast<QDialog*>(w)->accept();
  });
  windows->OnDebugEvent(event);
  EXPECT_TRUE(shown);
  // The automatic breakpoints dialog stores each value by name; here the option is set to 0 and
  // its name goes to Forget.
  EXPECT_EQ(options.sets, (std::vector<std::pair<std::int32_t, std::int32_t>>{{dbg::kDbgOptBreakOnBiFail, 0}}));
  EXPECT_EQ(options.forgotten, std::vector<std::string>{"BreakOnBiFail"});
}

TEST_F(DebugDialogs, EventOfAnUnknownKindShowsNothing) {
  TaskList(dbg::kTaskExecuting);
  kdm::DebugEvent event;
  event.kind = 6;
  EXPECT_FALSE(ShowDebugEventDialog(event, windows->Run(), true, options, nullptr, nullptr));
}

TEST_F(DebugDialogs, EventTextsByKind) {
  TaskList(dbg::kTaskExecuting);
  // The number is a variable for kinds 3 and 4 and an array for kind 5, the one case that shows
  // the index. The 8 in the truncation text is not in the event, whose text has three characters.
  // Kind 1 shows no text.
  const struct {
    std::uint32_t kind;
    std::int32_t number, index;
    const char16_t *caption, *text;
  } cases[] = {
      {1, 0, 0, u"Task   0: Call Stack", u""},
      {3, kVarName, 0, u"Task   0: Variable Truncated", u"Var name length 8 = \"xyz\""},
      {4, kVarI, 0, u"Task   0: Variable changed", u"Var i changed xyz"},
      {5, kArr, 11, u"Task   0: Array Index Out Of Bounds", u"Array arr[1..10] Index 11 out of bounds"},
  };
  for (const auto& c : cases) {
    kdm::DebugEvent event;
    event.kind = c.kind;
    event.number = c.number;
    event.index = c.index;
    event.text = u"xyz";
    CCallStack stack = BuildCallStack(event, windows->Run(), true);
    auto look = LookOfCallStack(stack, windows->Run());
    ASSERT_TRUE(look);
    EXPECT_EQ(look->caption, c.caption);
    EXPECT_EQ(look->text, c.text);
  }
}

TEST_F(DebugDialogs, EachDialogsHelpOpensItsTopic) {
  TaskList(dbg::kTaskExecuting);
  std::vector<int> topics;
  SetDebugHelpViewer([&](int topic) { topics.push_back(topic); });
  auto loader = [](const std::u16string&, const std::vector<std::u16string>&, bool) { return 0; };
  kdm::DebugEvent event;
  event.kind = 1;
  CCallStack stack = BuildCallStack(event, windows->Run(), true);
  struct Case {
    std::unique_ptr<QDialog> dialog;
    int topic;
  };
  Case cases[] = {
      {std::make_unique<BreakpointsDialog>(windows->Breakpoints(), windows->Run(), nullptr), kHelpBreakpoints},
      {std::make_unique<AutoBreakpointsDialog>(options), kHelpAutoBreakpoints},
      {std::make_unique<LoadTaskDialog>(options, loader), kHelpLoadTask},
      {std::make_unique<CallStackDialog>(stack, *LookOfCallStack(stack, windows->Run()), options, nullptr),
       kHelpCallStack},
      {std::make_unique<WatchWindow>(windows->Watches(), windows->Run(), calls), kHelpVariablesWatch},
  };
  for (Case& c : cases) {
    QDialog* dialog = c.dialog.get();
    topics.clear();
    ASSERT_TRUE(qeltest::click(dialog, QStringLiteral("help"))) << dialog->windowTitle().toStdString();
    dialog->show();
    dialog->activateWindow();
    // The key goes to the native window, which a dialog is sure to have only once it is shown, and
    // F1 is sent only after the dialog is active.
    ASSERT_TRUE(qeltest::wait_for([dialog] { return QApplication::activeWindow() == dialog; }, "the dialog active"));
    QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
    EXPECT_EQ(topics, (std::vector<int>{c.topic, c.topic})) << dialog->windowTitle().toStdString() << ": Help, then F1";
  }
  // The viewer refers to the local topics, so it must be gone before the test returns.
  SetDebugHelpViewer(nullptr);
}

}  // namespace
}  // namespace dwtest
