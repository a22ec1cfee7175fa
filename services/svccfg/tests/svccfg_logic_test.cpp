// svccfg's switches, name tables, panel states and trace file.
#include "command_line.h"
#include "panel_model.h"
#include "platform/error.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/service.h"
#include "service_names.h"
#include "service_trace.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each row pairs an argument list with the action it must give. One dash, two dashes or a slash
// may lead a switch, and case is ignored, but the word must match whole: "-stopped" and a bare
// "remove" both fall back to Panel. Rows with two switches pin down which one wins.
TEST(SvcCommandLine, WholeSwitchesInTableOrder) {
  struct Case {
    std::vector<std::string> args;
    SvcAction action;
  } cases[] = {
      {{}, SvcAction::Panel},
      {{"-install"}, SvcAction::Install},
      {{"/INSTALL"}, SvcAction::Install},
      {{"--runservice"}, SvcAction::RunService},
      {{"/RunService"}, SvcAction::RunService},
      {{"-stop", "-start"}, SvcAction::Start},
      {{"-level", "-panel"}, SvcAction::Panel},
      {{"-stopped"}, SvcAction::Panel},
      {{"x-remove"}, SvcAction::Panel},
      {{"remove"}, SvcAction::Panel},
      {{"-status"}, SvcAction::Status},
      {{"/level"}, SvcAction::Level},
  };
  // The empty argument list has no first element to print, hence the test before args[0].
  for (const Case& c : cases)
    EXPECT_EQ(ParseSvcCommandLine(c.args), c.action) << (c.args.empty() ? "" : c.args[0]);
}

TEST(SvcNames, StatesTypesAndControls) {
  EXPECT_EQ(ServiceStateToStr(SERVICE_RUNNING), "Running");
  EXPECT_EQ(ServiceStateToStr(9), "Unknown state 0x9");
  EXPECT_EQ(ServiceTypeToStr(0x110), "WIN32_OWN_PROCESS | INTERACTIVE_PROCESS");
  // 0x1011 is 0x1000 + 0x10 + 0x1; the first has no name, so it comes last as hex.
  EXPECT_EQ(ServiceTypeToStr(0x1011), "KERNEL_DRIVER | WIN32_OWN_PROCESS | 0x1000");
  EXPECT_EQ(ControlsAcceptedToStr(0x5), "STOP | SHUTDOWN");
  EXPECT_EQ(ControlsAcceptedToStr(0), "");
}

// The row for a stop in progress is the one to watch: install and remove are already offered and
// start is not yet, while stop and show remain enabled.
TEST(SvcPanelView, ButtonsAndIconByState) {
  struct Case {
    bool installed;
    DWORD state;
    bool install, remove, start, stop, show;
    PanelIcon icon;
    const char* runText;
  } cases[] = {
      {false, 0, true, false, false, false, false, PanelIcon::Other, ""},
      {true, SERVICE_RUNNING, false, false, false, true, true, PanelIcon::Running, "Running"},
      {true, SERVICE_STOPPED, true, true, true, false, false, PanelIcon::Stopped, "Stopped"},
      {true, SERVICE_STOP_PENDING, true, true, false, true, true, PanelIcon::Other, "Stopping"},
  };
  for (const Case& c : cases) {
    PanelView v = PanelViewFor(c.installed, c.state);
    EXPECT_EQ(v.install, c.install) << c.runText;
    EXPECT_EQ(v.remove, c.remove) << c.runText;
    EXPECT_EQ(v.start, c.start) << c.runText;
    EXPECT_EQ(v.stop, c.stop) << c.runText;
    EXPECT_EQ(v.show, c.show) << c.runText;
    EXPECT_EQ(v.icon, c.icon) << c.runText;
    EXPECT_EQ(v.runText, c.runText);
    EXPECT_EQ(v.installText, c.installed ? "Installed" : "Not installed");
  }
}

// The system's wording may differ between platforms, so only the shape is checked: the number in
// both bases, the closing quote and no line break.
TEST(SvcErrorText, NumberAndCleanedText) {
  std::string text = Win32ErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(text.rfind("Win32 error #2 (0x2) '", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\'');
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // The character just before the closing quote, where a message's full stop would be.
  EXPECT_NE(text[text.size() - 2], '.');
}

}  // namespace
