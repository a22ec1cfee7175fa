// A provider of the library as the recognition client loads it, on channel 1
// of a simulated board whose channels stream what they hear; reports of the
// provider (it finds no host here) are read from standard output.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "speech/audioprovider.h"

namespace shimtest {

constexpr const char* kChannel = "dxxxB1C1";
constexpr AudioFormat kMulaw{8000, 8, AUDIO_ENCODING_MULAW};

AudioProviderLoadMethods Entry();
// Waits (real time) until 'done' holds; false after 'ms'.
bool Eventually(const std::function<bool()>& done, long ms = 10000);
// 'n' bytes of a pattern without 0xFF (the padding byte) and no two alike.
std::string Pattern(size_t n, unsigned seed);

// What the client's callbacks were given.
struct Callbacks {
  std::mutex lock;
  std::vector<int> playDone;
  std::vector<std::string> digits;
  static void PlayDone(void* self, int status);
  static void Digits(void* self, const char* digits);
  size_t PlayDoneCount();
  std::string AllDigits();
};

class ShimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A board of four analog channels of the family given, all streaming.
  void Board(const char* family = "d41", double timeScale = 20);
  // A provider opened on 'channel' with 'level' as its debug level, the
  // callbacks registered.
  AudioProviderInfo* Open(const char* channel = kChannel, int level = 0);
  // Reports written since the test began.
  std::string Reports();
  void Release();
  // A call on line 1, answered, the caller saying 'source' (simboard's form).
  void Caller(const std::string& source);
  // The test's own handle of channel 1 (the device that owns the call).
  int OwnHandle();

  AudioProviderInfo* provider = nullptr;
  Callbacks callbacks;
  int own = -1;
  std::string windir;
  std::string reports;
  bool capturing = false;
};

}  // namespace shimtest
