// The call-progress dialog offscreen, shown by its host as the control
// shows it: the dialled number, the answer checked when it closes, and
// the close without an answer when the application stops.
#include "simback/qt_cpa_dialog.h"

#include <QLabel>

#include "qeltest/gui.h"

namespace {

using simback::CpaChoice;

class CpaDialogTest : public qeltest::GuiTest {
 protected:
  simback::QtCpaDialogHost host;
  simback::CpaDialogModel model{"5551000", simback::kCpaInitialChoice};
};

TEST_F(CpaDialogTest, OkKeepsTheCheckedAnswer) {
  struct Case {
    const char* button;   // null: the answer checked at start
    CpaChoice choice;
    int result;
  };
  const Case cases[] = {{nullptr, CpaChoice::Connect, 3},
                        {"choice1", CpaChoice::NoConnect, 7},
                        {"choice2", CpaChoice::GlareConnectedInbound, 8},
                        {"choice3", CpaChoice::GlareInboundRinging, 12}};
  for (const Case& c : cases) {
    qeltest::when_modal([&](QWidget* dialog) {
      EXPECT_EQ(dialog->windowTitle(), "Call Progress Analysis Results");
      auto* number = qeltest::find<QLabel>(dialog, "dialled");
      ASSERT_TRUE(number);
      EXPECT_EQ(number->text(), "5551000");
      if (c.button) qeltest::click(dialog, c.button);
      qeltest::click(dialog, "ok");
    });
    const std::optional<CpaChoice> answer = host.Run(model);
    ASSERT_TRUE(answer) << c.result;
    EXPECT_EQ(*answer, c.choice);
    EXPECT_EQ(simback::CpaResultOf(*answer), c.result);
  }
}

TEST_F(CpaDialogTest, ClosingTheWindowKeepsTheCheckedAnswer) {
  qeltest::when_modal([&](QWidget* dialog) {
    qeltest::click(dialog, "choice3");
    dialog->close();
  });
  EXPECT_EQ(host.Run(model), CpaChoice::GlareInboundRinging);
}

TEST_F(CpaDialogTest, EndClosesItWithoutAnAnswer) {
  qeltest::when_modal([&](QWidget*) { host.End(); });
  EXPECT_EQ(host.Run(model), std::nullopt);
}

}  // namespace
