// The windowed phone on the real control against the engine running the
// quick start's hello.ks: the application starts, a ring is answered, keys
// reach the program, and the program's hang-up and end reach the phone.
#include <fcntl.h>
#include <sys/stat.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "message_pump.h"
#include "phone_dialog.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "qeltest/gui.h"
#include "registry_dir.h"
#include "simback_ctl.h"

namespace {

constexpr const char kHelloKs[] = R"(dec
  var keys : 20;
enddec
program
  TrunkWaitCall();
  TrunkAnswerCall();
  MediaPlaySingleContinuousTone(440, -10, 5);
  MediaWaitDigits(5, 10, 5, "#");
  keys = MediaGetDigitBuffer();
  pymlog("digits ", keys);
  TrunkDisconnect();
endprogram
)";
constexpr const char kHelloPym[] = "[AutoStart]\nKXProgram1=hello.kx\n[Log]\nUnicode=0\n";
constexpr const char kVelimIni[] =
    "[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile=played.wav\n";

// The dialog's events, with every digit text the trunk sent kept: the
// program takes the keys before the label can be looked at.
struct KeepTexts final : PhoneEvents {
  explicit KeepTexts(CPhoneSimDlg& d) : dialog(d) {}
  void OnAppStart() override { dialog.OnAppStart(); }
  void OnAppStop() override { dialog.OnAppStop(); }
  void OnDigBufChanged(const std::string& digits) override {
    texts.push_back(digits);
    dialog.OnDigBufChanged(digits);
  }
  void OnDoCPA() override { dialog.OnDoCPA(); }
  void OnOffHook() override { dialog.OnOffHook(); }
  void OnOnHook() override { dialog.OnOnHook(); }
  CPhoneSimDlg& dialog;
  std::vector<std::string> texts;
};

class PhoneOnTheLine : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir = std::make_unique<RegistryDir>();
    // The engine finds the phone's window among this run's windows only.
    const std::string run = dir->path + "/run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    ::setenv("QEL_RUNDIR", run.c_str(), 1);
    Write("hello.ks", kHelloKs);
    Write("hello.pym", kHelloPym);
    Write("Velim.INI", kVelimIni);
    ASSERT_EQ(Run({Bin("ivr-profile")}), 0u);
    ASSERT_EQ(Run({Bin("compiler"), "hello.ks", "hello.pym"}), 0u);
  }
  void TearDown() override {
    if (engine) {
      plat::TerminateProcessHandle(engine, 1);
      WaitForSingleObject(engine, 10000);
      CloseHandle(engine);
    }
    dir.reset();
    GuiTest::TearDown();
  }

  static std::string Bin(const std::string& name) { return std::string(std::getenv("QEL_BUILD_DIR")) + "/bin/" + name; }
  void Write(const std::string& name, const char* text) { std::ofstream(dir->path + "/" + name) << text; }
  std::string Read(const std::string& name) {
    std::ifstream in(dir->path + "/" + name);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  HANDLE Start(const std::vector<std::string>& argv) {
    plat::SpawnOptions opt;
    opt.workingDir = dir->path;
    opt.stdoutFd = open((dir->path + "/" + "output.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    opt.stderrFd = opt.stdoutFd;
    HANDLE h = plat::Spawn(argv, opt);
    close(opt.stdoutFd);
    return h;
  }
  DWORD Run(const std::vector<std::string>& argv) {
    HANDLE h = Start(argv);
    if (!h) return 255;
    DWORD code = 255;
    if (WaitForSingleObject(h, 60000) == WAIT_OBJECT_0) plat::GetExitCode(h, &code);
    CloseHandle(h);
    return code;
  }

  std::unique_ptr<RegistryDir> dir;
  HANDLE engine = nullptr;
};

TEST_F(PhoneOnTheLine, RingAnswerKeysAndHangUpWithTheEngine) {
  CPhoneSimDlg dialog;
  KeepTexts events(dialog);
  std::string why;
  std::unique_ptr<CSimBackCtl> control = CSimBackCtl::Create(events, &why);
  ASSERT_TRUE(control) << why;
  dialog.Attach(control.get());
  MessagePump pump;
  dialog.show();
  qeltest::when_modal([](QWidget* w) {
    EXPECT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(w, "1025"), "5551234"));
    EXPECT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(w, "1026"), "800"));
    static_cast<QDialog*>(w)->accept();
  });
  ASSERT_TRUE(qeltest::click(&dialog, "1024"));
  EXPECT_EQ(control->GetANI(), "5551234");

  engine = Start({Bin("engine"), "hello.pym"});
  ASSERT_TRUE(engine);
  auto* ring = qeltest::find<QPushButton>(&dialog, "1026");
  ASSERT_TRUE(qeltest::wait_for([&] { return ring->isEnabled(); }, "the application's start", 30000)) << Read("output.txt");
  EXPECT_EQ(dialog.hookIcon(), 104);
  // Like a real line, the trunk ignores a ring before the program waits for a call.
  QTest::qWait(1000);
  ASSERT_TRUE(qeltest::click(ring));
  ASSERT_TRUE(qeltest::wait_for([&] { return dialog.hookIcon() == 103; }, "the answer", 15000)) << Read("output.txt");
  EXPECT_TRUE(qeltest::find<QPushButton>(&dialog, "1022")->isVisible());
  EXPECT_FALSE(ring->isVisible());
  for (const char* key : {"1004", "1002", "1011"}) ASSERT_TRUE(qeltest::click(&dialog, key));
  ASSERT_TRUE(qeltest::wait_for([&] { return dialog.hookIcon() != 103; }, "the program's hang-up", 20000));
  // The media shows the keys it holds; "#" ends the collection at once, so
  // the program takes all three and the display empties.
  ASSERT_GE(events.texts.size(), 3u) << ::testing::PrintToString(events.texts);
  EXPECT_EQ(std::vector<std::string>(events.texts.begin(), events.texts.begin() + 3),
            (std::vector<std::string>{"4", "42", "<empty>"}));
  ASSERT_TRUE(qeltest::wait_for([&] { return WaitForSingleObject(engine, 0) == WAIT_OBJECT_0; }, "the engine's end",
                                20000));
  ASSERT_TRUE(qeltest::wait_for([&] { return dialog.hookIcon() == 102; }, "the application's stop"));
  EXPECT_FALSE(ring->isEnabled());
  EXPECT_NE(Read("QEL.log").find("digits 42#"), std::string::npos) << Read("QEL.log");
}

}  // namespace
