/*
 * Loads the provider library by name, opens a provider on a simulated board and collects what it
 * reports and calls back. SetUp sets the paths and the board before output is captured; a test
 * then uses Open and, for a caller on the line, Caller. TearDown releases the provider first, then
 * closes the test's own handle, and only then resets the board. Reports gather in one string for
 * the whole test.
 */
#include "shim_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "platform/dynlib.h"
#include "sim/board.h"
#include "vendor/srl.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"

namespace shimtest {

AudioProviderLoadMethods Entry() {
  AudioProviderLoadMethods entry = nullptr;
  BindProc(LoadLibrary("apDialogic_Orvel.dll"), "Dialogic_OrvelLoadMethods", entry);
  return entry;
}

bool Eventually(const std::function<bool()>& done, long ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is checked before the clock, so it is tried at least once. The limit is real
  // time, whatever the board's time scale.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  // The remainder is 0 to 223, so bytes run from 0x10 to 0xEF. With seed 1, byte 0 is 0x10 + 13 =
  // 0x1D. The i / 251 term shifts the sequence by one every 251 bytes, so later stretches differ
  // from earlier ones.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(0x10 + (i * 7 + seed * 13 + i / 251) % 0xE0);
  return s;
}

void Callbacks::PlayDone(void* self, int status) {
  auto* c = static_cast<Callbacks*>(self);
  std::lock_guard guard(c->lock);
  c->playDone.push_back(status);
}

void Callbacks::Digits(void* self, const char* digits) {
  auto* c = static_cast<Callbacks*>(self);
  std::lock_guard guard(c->lock);
  c->digits.emplace_back(digits);
}

size_t Callbacks::PlayDoneCount() {
  std::lock_guard guard(lock);
  return playDone.size();
}

std::string Callbacks::AllDigits() {
  std::lock_guard guard(lock);
  std::string all;
  for (const auto& d : digits) all += d;
  return all;
}

void ShimTest::SetUp() {
  // QEL_BUILD_DIR must be set: a std::string cannot be built from the null that getenv returns
  // otherwise.
  const std::string libs = std::string(std::getenv("QEL_BUILD_DIR")) + "/lib/qel";
  setenv("QEL_LIBPATH", libs.c_str(), 1);
  // The process id keeps test processes running side by side out of each other's directory.
  windir = (std::filesystem::temp_directory_path() / ("shim_test." + std::to_string(getpid()))).string();
  std::filesystem::create_directories(windir);
  setenv("QEL_WINDIR", windir.c_str(), 1);
  SetVendorBindingWithoutClient();
  Board();
  testing::internal::CaptureStdout();
  capturing = true;
}

void ShimTest::TearDown() {
  Release();
  if (own >= 0) dx_close(own);
  // The failures gtest wrote went into the capture too.
  if (capturing && HasFailure()) std::fprintf(stderr, "%s", Reports().c_str());
  // Reports starts a new capture each time it reads one, so a capture is open here whether or not
  // the test failed.
  if (capturing) testing::internal::GetCapturedStdout();
  simboard::Reset();
  simboard::ClearCaptures();
  std::filesystem::remove_all(windir);
}

void ShimTest::Board(const char* family, double timeScale) {
  const std::string inventory = std::string("[Simulator]\nControl=off\nTimeScale=") + std::to_string(timeScale) +
                                "\n[Board1]\nKind=analog\nChannels=4\nCsp=1,2,3,4\nFamily=" + family + "\n";
  ASSERT_EQ(simboard::Configure(inventory), "");
  simboard::Reset();
  simboard::ClearCaptures();
}

AudioProviderInfo* ShimTest::Open(const char* channel, int level) {
  // A test may call Open again; the earlier provider is released first.
  Release();
  AudioProviderLoadMethods entry = Entry();
  if (!entry) return ADD_FAILURE() << "no entry", nullptr;
  if (entry(&provider, "Dialogic_Orvel") != NUANCE_OK || !provider) return ADD_FAILURE() << "no provider", nullptr;
  const std::string text = std::to_string(level);
  const AudioProviderParameter parameters[] = {{"audio.Dialogic_Orvel.DebugLevel", text.c_str()}, {nullptr, nullptr}};
  EXPECT_EQ(provider->Open(channel, &kMulaw, parameters, 0), NUANCE_OK);
  provider->SetPlaybackDoneCallback(&Callbacks::PlayDone, &callbacks);
  provider->SetDigitCallback(&Callbacks::Digits, &callbacks);
  return provider;
}

void ShimTest::Release() {
  if (provider) provider->release(provider);
  provider = nullptr;
}

std::string ShimTest::Reports() {
  if (!capturing) return "";
  // A capture can be read only by ending it, so a new one starts at once. Adding to reports lets
  // later calls still see earlier text.
  reports += testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  return reports;
}

void ShimTest::Caller(const std::string& source) {
  ASSERT_EQ(simboard::Ring(1, {}), "");
  // The call has to be ringing before it is answered, and the source is set only once the line is
  // off hook.
  ASSERT_TRUE(Eventually([] { return simboard::Status().find("ringing") != std::string::npos; }));
  ASSERT_EQ(dx_sethook(OwnHandle(), DX_OFFHOOK, EV_SYNC), 0);
  ASSERT_EQ(simboard::Source(1, source), "");
}

int ShimTest::OwnHandle() {
  // Opened on first use and kept, so every call in a test shares one handle, which TearDown
  // closes.
  if (own < 0) {
    own = dx_open(kChannel, 0);
    EXPECT_GE(own, 0);
  }
  return own;
}

}  // namespace shimtest
