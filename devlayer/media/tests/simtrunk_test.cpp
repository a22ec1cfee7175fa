// The simulated trunk against the phonesim program: start, ring with ANI and
// DNIS, answer, keypad digits to the listened media, dial with call-progress
// and hang-up from the phone.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "mediadev_support.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "velim/simphone.h"
#include "velim/simtrunk.h"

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

std::string PhoneSimPath() { return std::string(std::getenv("QEL_BUILD_DIR")) + "/bin/phonesim"; }

class SimTrunkTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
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
    if (phoneIn >= 0) close(phoneIn);
    if (phone) {
      WaitForSingleObject(phone, 10000);
      CloseHandle(phone);
    }
    plat::SetMessageBoxHook(oldHook);
    MediaFixture::TearDown();
  }

  void WriteExePath(const std::string& cmd) {
    std::ofstream(Path("phonesim.ini")) << "[Program]\nExePath=" << cmd << "\n";
  }

  // A phone of the test's own, driven through its standard input.
  void StartPhone() {
    // One simulated phone per user: another one running would take the calls.
    if (PumpUntil([] { return FindWindow(kSimPhoneWindowClass, nullptr) == 0; }, 2000) == false)
      GTEST_SKIP() << "another simulated phone is running";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    plat::SpawnOptions opt;
    opt.stdinFd = fds[0];
    opt.stdoutFd = open(Path("phone.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    phone = plat::Spawn({PhoneSimPath()}, opt);
    close(fds[0]);
    close(opt.stdoutFd);
    phoneIn = fds[1];
    ASSERT_TRUE(phone);
    ASSERT_TRUE(PumpUntil([] { return FindWindow(kSimPhoneWindowClass, nullptr) != 0; }, 5000));
  }

  void Phone(const std::string& line) {
    std::string l = line + "\n";
    ASSERT_EQ(write(phoneIn, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }

  std::string PhoneOutput() {
    std::ifstream in(Path("phone.out"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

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
  HANDLE phone = nullptr;
  int phoneIn = -1;
  std::vector<std::string> boxes;
  plat::MessageBoxHook oldHook;
};

TEST_F(SimTrunkTest, AnswersARingCollectsKeysAndHearsTheHangUp) {
  WriteExePath("/nonexistent/phonesim");  // must not be needed: the phone runs
  StartPhone();
  if (IsSkipped()) return;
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
  DWORD code = 1;
  ASSERT_EQ(WaitForSingleObject(phone, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(plat::GetExitCode(phone, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_NE(PhoneOutput().find("trunk\napp 1\nline 0\n"), std::string::npos) << PhoneOutput();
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
