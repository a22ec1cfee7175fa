// The control as the simulated telephone hosts it, against an engine on the
// simulated trunk in another process: the trunk finds the control's window,
// the control's ring reaches a QEL program waiting for a call, and the line
// and application states come back as events.
#include "phone_fixture.h"
#include "simback/cpa_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ini.h"
#include "platform/process.h"
#include "platform/sync.h"

namespace {

using namespace simbacktest;

constexpr int kEngineWaitMs = 30000;
constexpr int kRingAgainMs = 2000;

const char* kLine = R"(dec
  var n : 5;
enddec
program
  pymlog("trunk ", TrunkUse());
  n = TrunkWaitCall();
  pymlog("call ", n, " ani ", TrunkGetANI(), " dnis ", TrunkGetDNIS(), " name ", TrunkGetCallerName());
  pymlog("answer ", TrunkAnswerCall());
  TrunkDisconnect();
endprogram
)";

// A program that places a call: the trunk asks the phone for the call's
// progress.
const char* kDial = R"(program
  pymlog("trunk ", TrunkUse());
  pymlog("dial ", TrunkMakeCall("5550100"), " ", TrunkGetState());
  TrunkDisconnect();
endprogram
)";

// The call-progress dialog answered as a person would, the number it showed kept.
class AnsweringCpaHost final : public simback::CpaDialogHost {
 public:
  std::optional<simback::CpaChoice> Run(const simback::CpaDialogModel& model) override {
    shown.push_back(model.dialled);
    return simback::CpaChoice::Connect;
  }
  void End() override {}
  std::vector<std::string> shown;
};

std::string BuildFile(const char* name) { return std::string(std::getenv("QEL_BUILD_DIR")) + "/bin/" + name; }

class SimBackEngine : public PhoneFixture {
 protected:
  void SetUp() override {
    PhoneFixture::SetUp();
    setenv("QEL_SIM_DEVICES", "trunk=1", 1);
    ASSERT_TRUE(plat::IniSet("Velim.INI", "Profile", "Path", "Profile"));
    ASSERT_TRUE(plat::IniSet("Velim.INI", "WaveDevice", "Backend", "file"));
    ASSERT_TRUE(plat::IniSet("Velim.INI", "WaveDevice", "OutputFile", Path("played.wav").c_str()));
    ASSERT_TRUE(plat::IniSet("QEL.INI", "Compatibility", "UseShortKxNames", "1"));
  }
  // Compiles 'source' as the program the engine starts.
  void Program(const char* source) {
    Write("app.pym", "[AutoStart]\nKXProgram1=line.kx\n");
    Write("line.ks", source);
    ASSERT_EQ(Run({std::getenv("QEL_COMPILER"), "line.ks", "app.pym"}), 0);
  }
  void TearDown() override {
    if (engine_) {
      plat::TerminateProcessHandle(engine_, 9);
      WaitForSingleObject(engine_, 5000);
      CloseHandle(engine_);
    }
    PhoneFixture::TearDown();
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }
  HANDLE Start(const std::vector<std::string>& argv) {
    plat::SpawnOptions opt;
    opt.workingDir = dir_;
    return plat::Spawn(argv, opt);
  }
  int Run(const std::vector<std::string>& argv) {
    HANDLE p = Start(argv);
    if (!p) return -1;
    DWORD code = 99;
    if (WaitForSingleObject(p, kEngineWaitMs) == WAIT_OBJECT_0) plat::GetExitCode(p, &code);
    CloseHandle(p);
    return static_cast<int>(code);
  }
  // The engine's log as plain text.
  std::string EngineLog() {
    std::ifstream in(Path("QEL.log"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\0' || c == '\r'; }), text.end());
    return text;
  }
  bool Seen(const EventSink& sink, const std::string& event) {
    return std::find(sink.events.begin(), sink.events.end(), event) != sink.events.end();
  }

  EventSink sink;
  HANDLE engine_ = nullptr;
};

TEST_F(SimBackEngine, RingReachesAQelProgramWaitingForACall) {
  Program(kLine);
  auto control = Create(sink);
  ASSERT_TRUE(control);
  ASSERT_EQ(PutText(control.Get(), &ISimBack::put_ANI, u"5551234"), S_OK);
  ASSERT_EQ(PutText(control.Get(), &ISimBack::put_CallerName, u"Ann"), S_OK);
  engine_ = Start({BuildFile("sim-engine"), "app.pym"});
  ASSERT_NE(engine_, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Seen(sink, "AppStart"); }, kEngineWaitMs)) << EngineLog();
  // The program may not wait for calls yet when the trunk opens: the phone
  // rings again until the call is answered, as a caller would.
  const ULONGLONG deadline = GetTickCount64() + kEngineWaitMs;
  bool answered = false;
  while (!answered && GetTickCount64() < deadline) {
    ASSERT_EQ(control->Ring(), S_OK);
    answered = PumpUntil([&] { return Seen(sink, "OffHook"); }, kRingAgainMs);
  }
  ASSERT_TRUE(answered) << EngineLog();
  ASSERT_TRUE(PumpUntil([&] { return Seen(sink, "AppStop"); }, kEngineWaitMs)) << EngineLog();
  EXPECT_EQ(WaitForSingleObject(engine_, kEngineWaitMs), WAIT_OBJECT_0);
  const std::string log = EngineLog();
  EXPECT_NE(log.find("call 1 ani 5551234 dnis  name Ann"), std::string::npos) << log;
  EXPECT_NE(log.find("answer 1"), std::string::npos) << log;
  VARIANT_BOOL running = VARIANT_TRUE;
  ASSERT_EQ(control->get_bAppRunning(&running), S_OK);
  EXPECT_EQ(running, VARIANT_FALSE);
}

TEST_F(SimBackEngine, AnOutgoingCallIsAnsweredThroughTheCallProgressDialog) {
  Program(kDial);
  AnsweringCpaHost host;
  simback::CpaDialogHost* previous = simback::SetCpaDialogHost(&host);
  auto control = Create(sink);
  ASSERT_TRUE(control);
  sink.onDoCpa = [&] { EXPECT_EQ(control->DoCPADialog(), S_OK); };
  engine_ = Start({BuildFile("sim-engine"), "app.pym"});
  ASSERT_NE(engine_, nullptr);
  const bool stopped = PumpUntil([&] { return Seen(sink, "AppStop"); }, kEngineWaitMs);
  simback::SetCpaDialogHost(previous);
  ASSERT_TRUE(stopped) << EngineLog();
  EXPECT_EQ(WaitForSingleObject(engine_, kEngineWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(host.shown, std::vector<std::string>{"5550100"});
  EXPECT_TRUE(Seen(sink, "DoCPA"));
  EXPECT_TRUE(Seen(sink, "OffHook"));
  const std::string log = EngineLog();
  EXPECT_NE(log.find("dial 1 Connected"), std::string::npos) << log;
}

}  // namespace
