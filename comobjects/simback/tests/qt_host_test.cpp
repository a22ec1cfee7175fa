// The control hosted as a Qt program hosts it: the thread's window messages
// pumped from Qt's event loop, the Qt call-progress dialog installed. The
// dialog's own event loop goes on handling the trunk's messages, so the
// application's stop closes it.
#include "phone_fixture.h"
#include "simback/qt_cpa_dialog.h"

#include <QSocketNotifier>

#include "qeltest/gui.h"
#include "velim/simphone.h"

namespace {

using namespace simbacktest;

class SimBackQtHost : public PhoneFixture {
 protected:
  void SetUp() override {
    PhoneFixture::SetUp();
    previous_ = simback::SetCpaDialogHost(&host);
    QObject::connect(&pump_, &QSocketNotifier::activated, [] { PumpPending(); });
  }
  void TearDown() override {
    simback::SetCpaDialogHost(previous_);
    PhoneFixture::TearDown();
  }

  simback::QtCpaDialogHost host;
  FakeTrunk trunk;
  EventSink sink;

 private:
  QSocketNotifier pump_{plat::QueueFd(), QSocketNotifier::Read};
  simback::CpaDialogHost* previous_ = nullptr;
};

bool Received(const FakeTrunk& trunk, int code) {
  for (const TrunkMessage& m : trunk.received)
    if (m.code == code) return true;
  return false;
}

TEST_F(SimBackQtHost, TheDialogAnswersTheDialAndTheApplicationStopClosesIt) {
  auto control = Create(sink);
  ASSERT_TRUE(control);
  Report(SPM_TRUNKWND, static_cast<LPARAM>(trunk.Window()));
  sink.onDoCpa = [&] { EXPECT_EQ(control->DoCPADialog(), S_OK); };

  // A person checks "No Connect" and presses OK.
  qeltest::when_modal([](QWidget* dialog) {
    qeltest::click(dialog, "choice1");
    qeltest::click(dialog, "ok");
  });
  PostMessage(PhoneWindow(), PhoneCommand(), SPM_DIAL, GlobalAddAtom("5551000"));
  ASSERT_TRUE(qeltest::wait_for([&] { return Received(trunk, SPM_CPARESULT); }, "the first answer"));
  EXPECT_EQ(trunk.received.back(), (TrunkMessage{SPM_CPARESULT, CPARESULT_RingNoAnswer, ""}));

  // The application stops while the dialog is open: the answer stays.
  trunk.received.clear();
  qeltest::when_modal([&](QWidget*) { PostMessage(PhoneWindow(), PhoneCommand(), SPM_APPSTATE, 0); });
  PostMessage(PhoneWindow(), PhoneCommand(), SPM_DIAL, GlobalAddAtom("5552000"));
  ASSERT_TRUE(qeltest::wait_for([&] { return Received(trunk, SPM_CPARESULT); }, "the answer after the stop"));
  EXPECT_EQ(trunk.received.back(), (TrunkMessage{SPM_CPARESULT, CPARESULT_RingNoAnswer, ""}));
  EXPECT_EQ(sink.events.back(), "AppStop");
}

}  // namespace
