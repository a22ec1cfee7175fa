// The simulated recognition client with its audio provider configured: the
// provider library loaded by name, the prompt played on the board's channel
// through it and the caller's audio read through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "sim/board.h"
#include "sim/srl_scenario.h"
#include "speech/rcapi.h"
#include "speech/speech_scenario.h"
#include "test_audio.h"
#include "vendor/srl.h"
#include "vendor/voice.h"

extern "C" {
decltype(NuanceConfigBuildSimple) NuanceConfigBuildSimplePublicWrapper;
decltype(NuanceConfigFree) NuanceConfigFreePublicWrapper;
}

namespace {

using namespace std::chrono_literals;
constexpr const char* kChannel = "dxxxB1C1";

struct Notes : Notifiable {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<int, bool>> seen;  // type, success
  int Process(const Notification& n) override {
    std::lock_guard guard(lock);
    seen.emplace_back(n.GetType(), n.GetSuccess());
    changed.notify_all();
    return 0;
  }
  // Whether a notification of 'type' came, and its success.
  std::optional<bool> Wait(int type) {
    std::unique_lock guard(lock);
    std::optional<bool> found;
    changed.wait_for(guard, 20s, [&] {
      for (auto& [t, ok] : seen)
        if (t == type) return (found = ok).has_value();
      return false;
    });
    return found;
  }
};

class ProviderClient : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("rcapi_provider." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("QEL_WINDIR", dir.c_str(), 1);
    SpeechSimClear();
    // The provider keeps 1 s of the caller's side: at four times real time
    // the client reads it well within that on a loaded machine.
    ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\nTimeScale=4\n[Board1]\nKind=analog\nChannels=4\nCsp=1\n"), "");
    simboard::Reset();
    simboard::ClearCaptures();
    std::vector<std::string> args = {"audio.Device=" + std::string(kChannel), "audio.Provider=Dialogic_Orvel",
                                     "audio.Dialogic_Orvel.DebugLevel=0", "client.NoSpeechTimeoutSecs=3"};
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    int argc = static_cast<int>(argv.size());
    config = NuanceConfigBuildSimplePublicWrapper(&argc, argv.data());
    ASSERT_NE(config, nullptr);
    NuanceStatus status = NUANCE_ERROR;
    dispatcher = NewDispatcherNIA(config, &status);
    loop = std::thread([this] { dispatcher->Dispatch(); });
    engine = NewRCEngineNIA(config, dispatcher, &notes, &status);
    ASSERT_EQ(notes.Wait(NT_INITIALIZATION_COMPLETED), true);
  }
  void TearDown() override {
    if (engine) DeleteRCEngineNIA(engine);
    if (dispatcher) {
      dispatcher->Return();
      loop.join();
      DeleteDispatcherNIA(dispatcher);
    }
    if (config) NuanceConfigFreePublicWrapper(config);
    if (line >= 0) dx_close(line);
    SpeechSimClear();
    simboard::Reset();
    std::filesystem::remove_all(dir);
  }
  // A call on line 1, answered on the client's channel.
  void Answer() {
    ASSERT_EQ(simboard::Ring(1, {}), "");
    line = dx_open(kChannel, 0);
    ASSERT_GE(line, 0);
    ASSERT_TRUE(simboard::WaitUntil([] { return simboard::Status().find("ringing") != std::string::npos; }, 5000));
    ASSERT_EQ(dx_sethook(line, DX_OFFHOOK, EV_SYNC), 0);
  }
  // Holds the client's next service call and waits until it is held.
  void HoldService() {
    SpeechSimHold("ServiceEvents");
    ASSERT_TRUE(SpeechSimWaitHeld("ServiceEvents", 10000));
  }
  // The caller presses 'keys'; waits until the board's clock is past the
  // last and the provider has handled every key's event.
  void Press(const std::string& keys) {
    const int64_t end = simboard::Now() + static_cast<int64_t>(keys.size()) * 200 + 300;
    ASSERT_EQ(simboard::Dtmf(1, keys), "");
    ASSERT_TRUE(simboard::WaitUntil([&] { return simboard::Now() >= end; }, 20000));
    ASSERT_TRUE(simsrl_drain(20000));
  }
  // The digit texts the client was handed, once it was handed any.
  std::string Digits() {
    simboard::WaitUntil([] { return SpeechSimDigits(kChannel, nullptr, 0) > 0; }, 10000);
    std::string digits(static_cast<size_t>(SpeechSimDigits(kChannel, nullptr, 0)), '\0');
    SpeechSimDigits(kChannel, digits.data(), static_cast<int>(digits.size()));
    return digits;
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }

  std::filesystem::path dir;
  NuanceConfig* config = nullptr;
  DispatcherInterface* dispatcher = nullptr;
  RCEngineInterface* engine = nullptr;
  Notes notes;
  std::thread loop;
  int line = -1;
};

TEST_F(ProviderClient, ThePromptPlaysOnTheChannelByteForByte) {
  std::vector<uint8_t> prompt = speechtest::Audio(100, 900, 100);
  std::replace(prompt.begin(), prompt.end(), uint8_t{0xFF}, uint8_t{0xFE});
  const std::string path = Write("prompt.ulaw", prompt);
  const char* prompts[] = {path.c_str(), nullptr};
  ASSERT_EQ(engine->PlayPrompts(prompts, engine->GetUniqueID()), NUANCE_OK);
  ASSERT_EQ(notes.Wait(NT_PLAYBACK_STOPPED), true);
  EXPECT_EQ(simboard::Transmitted(kChannel), std::string(prompt.begin(), prompt.end()));
}

TEST_F(ProviderClient, TheRecogniserHearsTheCallerThroughTheProvider) {
  std::vector<uint8_t> speech = speechtest::Audio(300, 1200, 0);
  std::replace(speech.begin(), speech.end(), uint8_t{0x7F}, uint8_t{0xFF});  // the board's one silence code
  Answer();
  SpeechSimSay(kChannel, "yes", 90, "");
  ASSERT_EQ(engine->RecognizeUtterance(".YesNo", engine->GetUniqueID()), NUANCE_OK);
  ASSERT_EQ(simboard::Source(1, "file:" + Write("caller.ulaw", speech) + "@mulaw/8000,silence:3000"), "");
  ASSERT_EQ(notes.Wait(NT_REC_RESULT), true);
  std::string heard(static_cast<size_t>(SpeechSimHeard(kChannel, nullptr, 0)), '\0');
  SpeechSimHeard(kChannel, heard.data(), static_cast<int>(heard.size()));
  const std::string tone(speech.begin() + 2400, speech.end());
  EXPECT_NE(heard.find(tone), std::string::npos) << "the caller's speech, whole, in what the recogniser read";
}

// Keys the caller presses while the client is busy wait in the provider and
// reach the client together at its next service call.
TEST_F(ProviderClient, TheCallersDigitsReachTheClientAsOneText) {
  Answer();
  HoldService();
  Press("123");
  SpeechSimRelease("ServiceEvents");
  EXPECT_EQ(Digits(), "123\n");
}

TEST_F(ProviderClient, TheProviderKeeps255DigitsTheClientHasNotTaken) {
  Answer();
  // The channel's own buffer of 31 digits must not stop the events.
  ASSERT_EQ(dx_setdigbuf(line, DX_DIGCYCLIC), 0);
  simboard::SetTimeScale(400);
  testing::internal::CaptureStdout();  // the provider's warnings, without a host
  HoldService();
  Press(std::string(256, '7'));
  SpeechSimRelease("ServiceEvents");
  const std::string digits = Digits();
  const std::string reports = testing::internal::GetCapturedStdout();
  EXPECT_EQ(digits, std::string(255, '7') + "\n");
  EXPECT_NE(reports.find(" Digit buffer is full"), std::string::npos) << reports;
}

}  // namespace
