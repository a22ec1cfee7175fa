// The simulated trunk against the phonesim program: start, ring with ANI and
// DNIS, answer, keypad digits to the listened media, dial with call-progress
// and hang-up from the phone.
#include <signal.h>

#include <fstream>

#include "mediadev_support.h"
#include "platform/debug.h"
#include "simphone_support.h"
#include "velim/enum_names.h"
#include "simtrunk.h"

using namespace mediatest;
using devtest::PumpUntil;

namespace {

// The media the trunk listens to: keeps the keypad digits the trunk passes on.
class KeypadMedia : public FakeMedia {
 public:
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override {
    if (n != 0) return FakeMedia::OnTechMsg(n, wParam, lParam);
    keys += static_cast<char>(wParam);
    return true;
  }
  std::string keys;
};

class SimTrunkTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    simtest::UseProgramRunDir();
    for (TECHTYPE tech : {TECHTYPE_SimMedia, TECHTYPE_SimTrunk}) {
      ASSERT_TRUE(profile.SetDevInt(tech, 0, REGID_ListenType, LISTENTYPE_Free));
      ASSERT_TRUE(profile.SetDevInt(tech, 0, REGID_ListenBusType, LISTENBUSTYPE_SC));
    }
    oldHook = plat::SetMessageBoxHook([this](const std::string& text, const std::string& title,
                                             UINT) {
      boxes.push_back(title + ": " + text);
      return IDOK;
    });
    media = OpenDevice<KeypadMedia>(0, &mediaClient);
    ASSERT_TRUE(media);
  }

  void TearDown() override {
    if (trunk && trunk->GetState() != DEVSTATE_Closed && trunk->CloseCommand())
      PumpUntil([&] { return manager.closed.size() == 1; });
    phone.Stop();
    plat::SetMessageBoxHook(oldHook);
    MediaFixture::TearDown();
  }

  void WriteExePath(const std::string& cmd) {
    std::ofstream(Path("phonesim.ini")) << "[Program]\nExePath=" << cmd << "\n";
  }

  void StartPhone() {
    ASSERT_TRUE(phone.Start(Path("phone.out"), [](const std::function<bool()>& done) {
      return PumpUntil(done, 5000);
    }));
  }

  void Phone(const std::string& line) { ASSERT_TRUE(phone.Send(line)); }

  void OpenTrunk() {
    trunk = OpenDevice<CSimTrunk>(0);
    ASSERT_TRUE(trunk);
    bool pending = false;
    ASSERT_TRUE(trunk->ListenTo(TECHTYPE_SimMedia, 0, &pending));
  }

  bool WaitTrunk(DEVSTATE s) {
    return PumpUntil([&] { return trunk->GetState() == s; }, 5000);
  }

  devtest::RecordingMonitor mediaClient;
  KeypadMedia* media = nullptr;
  CSimTrunk* trunk = nullptr;
  simtest::PhoneProcess phone;
  std::vector<std::string> boxes;
  plat::MessageBoxHook oldHook;
};

TEST_F(SimTrunkTest, AnswersARingCollectsKeysAndHearsTheHangUp) {
  WriteExePath("/nonexistent/phonesim");  // must not be needed: the phone runs
  StartPhone();
  OpenTrunk();
  Phone("wait app 1");
  ASSERT_TRUE(trunk->EnableIncomingCalls());
  const size_t before = monitor.changes.size();
  Phone("ring 5551234 800 Alice");
  ASSERT_TRUE(WaitTrunk(DEVSTATE_InboundRinging));
  char text[80];
  int len = 0;
  bool ani = false, name = false;
  ASSERT_TRUE(trunk->IsANIAvailable(&ani, &name));
  EXPECT_TRUE(ani && name);
  ASSERT_TRUE(trunk->GetANI(text, sizeof text, &len));
  EXPECT_STREQ(text, "5551234");
  ASSERT_TRUE(trunk->GetDNIS(text, sizeof text, &len));
  EXPECT_STREQ(text, "800");
  ASSERT_TRUE(trunk->GetCallerName(text, sizeof text, &len));
  EXPECT_STREQ(text, "Alice");

  ASSERT_TRUE(trunk->Accept());
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Connected));
  Phone("wait line 1");
  Phone("digits 12#");
  ASSERT_TRUE(PumpUntil([&] { return media->keys == "12#"; }, 5000)) << media->keys;

  // A ring while connected changes nothing.
  Phone("ring - -");
  ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 5000));
  EXPECT_EQ(boxes[0], "Simulated Phone: Cannot Ring, SimTrunk state is DEVSTATE_Connected");
  EXPECT_EQ(trunk->GetState(), DEVSTATE_Connected);

  Phone("hangup");
  ASSERT_TRUE(WaitTrunk(DEVSTATE_RemoteDisconnected));
  EXPECT_EQ(SeenStates(before),
            (std::vector<DEVSTATE>{DEVSTATE_InboundRinging, DEVSTATE_Connected,
                                   DEVSTATE_RemoteDisconnected}));
  Phone("quit");
  EXPECT_EQ(phone.Stop(), 0u);
  EXPECT_NE(phone.Output().find("trunk\napp 1\nline 0\n"), std::string::npos) << phone.Output();
}

// A killed phone leaves the line no window to keep: a reset starts no phone,
// the next call looks for a phone, starts one from phonesim.ini as the open
// does, and the new phone learns the trunk and takes the call.
TEST_F(SimTrunkTest, ACallAfterThePhoneWasKilledGoesToANewPhone) {
  StartPhone();
  OpenTrunk();
  ASSERT_TRUE(PumpUntil([&] { return phone.Output().find("line 0\n") != std::string::npos; }, 5000))
      << phone.Output();
  ASSERT_EQ(kill(plat::ProcessId(phone.Process()), SIGKILL), 0);
  // Ended; not reaped before the phone is stopped.
  ASSERT_EQ(WaitForSingleObject(phone.Process(), 10000), WAIT_OBJECT_0) << "the killed phone's end";
  WriteExePath("/nonexistent/phonesim");
  bool pending = false;
  ASSERT_TRUE(trunk->Reset(&pending));
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Idle));
  WriteExePath(simtest::PhoneSimPath() + " \"wait line 1\" \"digits 9#\" quit");
  ASSERT_TRUE(trunk->Call("777", false));
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Connected));
  EXPECT_TRUE(PumpUntil([&] { return media->keys == "9#"; }, 10000)) << "keys from the new phone: " << media->keys;
  EXPECT_TRUE(boxes.empty());
  // The new phone quits after its keys; no later test may find it.
  EXPECT_TRUE(PumpUntil([] { return FindWindow(kSimPhoneWindowClass, nullptr) == 0; }, 10000)) << "the new phone's end";
}

TEST_F(SimTrunkTest, APhoneThatCannotStartFailsTheOpen) {
  struct Case {
    const char* exePath;
    const char* box;
  } cases[] = {
      {"", "Simulated Phone: Cannot start Simulated Phone, ExePath= missing"},
      {"/nonexistent/phonesim", "Simulated Phone: Error starting Simulated Phone from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exePath);
    boxes.clear();
    WriteExePath(c.exePath);
    CSimTrunk* dev = new CSimTrunk();
    EXPECT_FALSE(dev->Open(0, &monitor) && PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 500));
    EXPECT_NE(dev->GetState(), DEVSTATE_Idle);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
    PumpUntil([&] { return false; }, 200);
    delete dev;
  }
}

}  // namespace

namespace {

// A dial with call-progress analysis goes to the phone, whose answer decides
// the call's state and the call-progress result; one without it connects.
TEST_F(SimTrunkTest, ADialIsAnsweredByThePhonesCallProgressResult) {
  StartPhone();
  OpenTrunk();
  Phone("wait app 1");
  struct Case {
    int result;
    const char* number;
    const char* dialled;
    DEVSTATE state;
    bool connected, ringing;
  } cases[] = {
      {8, "5551234", "5551234", DEVSTATE_Connected, true, true},
      {7, "#12", "\\#12", DEVSTATE_NoConnect, false, false},
      {12, "", " ", DEVSTATE_InboundRinging, false, true},
      {3, "42", "42", DEVSTATE_Connected, true, false},
  };
  int dials = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    const std::string cpa = "cpa " + std::to_string(c.result);
    Phone(cpa);
    // The phone answers the dial only with the result it has been given.
    ASSERT_TRUE(PumpUntil([&] { return phone.Output().find(cpa + "\n") != std::string::npos; }, 5000));
    ASSERT_TRUE(trunk->Call(c.number, true));
    ASSERT_TRUE(WaitTrunk(c.state)) << DevStateToStr(trunk->GetState()) << "\n" << phone.Output();
    ++dials;
    EXPECT_TRUE(PumpUntil([&] {
      return phone.Output().find(std::string("dial ") + c.dialled + "\n") != std::string::npos;
    }, 5000)) << phone.Output();
    bool connected = !c.connected, ringing = !c.ringing;
    ASSERT_TRUE(trunk->GetCPAResult(&connected, &ringing));
    EXPECT_EQ(connected, c.connected);
    EXPECT_EQ(ringing, c.ringing);
    bool pending = false;
    ASSERT_TRUE(trunk->Reset(&pending));
    ASSERT_TRUE(WaitTrunk(DEVSTATE_Idle));
  }
  Phone("wait dial " + std::to_string(dials));
  // Without call-progress analysis the line connects at once.
  ASSERT_TRUE(trunk->Call("777", false));
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Connected));
  Phone("wait line 1");
  Phone("quit");
  EXPECT_EQ(phone.Stop(), 0u);
  EXPECT_EQ(phone.Output().find("dial 777"), std::string::npos);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
