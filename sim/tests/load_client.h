// A plain answering application on every channel of the board, driven by the
// event library's callback mode: it answers each ring, plays a prompt,
// collects digits and goes back on hook when the caller hangs up. The load
// test and the board's benchmark run it under the same script.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "vendor/voice.h"

namespace simtest {

// The scripted callers: every line rings, dials four digits once the prompt
// has played, and hangs up. The board's clock does not wait for the client:
// the steps leave it seconds of simulated time to answer.
constexpr const char* kLoadScript =
    "# every caller of the board\n"
    "0s ring all ani=555{line} dnis=100\n"
    "+5s dtmf all 1234\n"
    "+5s hangup all\n";
constexpr const char* kLoadDigits = "1234";

// An inventory of 'lines' analog lines (24 per board) at 'scale'.
std::string LoadInventory(int lines, double scale);

class LoadClient {
 public:
  // 'prompt': mu-law 8 kHz bytes played to each caller.
  explicit LoadClient(std::string prompt);
  ~LoadClient();
  // Opens every channel of the board; "" or the reason it could not.
  std::string Open();
  // Calls that ended back on hook after the caller hung up.
  int Finished() const { return finished_; }
  // The digits line 'line' (from 1) collected, once its call finished.
  std::string Digits(int line) const;
  // The first function the board refused, "" when none.
  std::string Failure();

 private:
  struct Call {
    int handle = -1;
    DV_DIGIT digits{};
  };
  static long OnEvent();
  void Handle(Call& call, long type, const DX_CST* cst);
  void Check(int result, Call& call, const char* what);

  std::string prompt_;
  std::vector<Call> calls_;
  std::unordered_map<long, size_t> byHandle_;
  std::atomic<int> finished_{0};
  std::mutex mutex_;
  std::string failure_;
};

}  // namespace simtest
