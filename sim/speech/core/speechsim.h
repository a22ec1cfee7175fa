// What the simulated engines share: the queue of utterances the scenario
// control fills, and the interpretation of an utterance as named values.
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace speechsim {

struct Utterance {
  std::string text;  // empty: silence
  int confidence = 100;
  std::string interpretation;
};

// The next utterance for 'channel', waiting at most 'timeoutMs' (negative:
// without limit) and giving up early once 'cancel' is set.
std::optional<Utterance> Take(std::string_view channel, int timeoutMs, const std::atomic<bool>* cancel = nullptr);

// Notes audio a recogniser heard on 'channel' (see SpeechSimHeard).
void Hear(std::string_view channel, const char* data, std::size_t length);
// Notes one text of digits a recogniser was handed on 'channel' (see SpeechSimDigits).
void HearDigits(std::string_view channel, const char* digits);

// A named value of an interpretation.
struct Value {
  enum Kind { Int, Float, String, Struct, List } kind = String;
  long number = 0;
  double real = 0;
  std::string text;
  std::vector<std::pair<std::string, Value>> fields;  // Struct
  std::vector<Value> items;                           // List
  // The value as one text: numbers and words as written, members joined by blanks.
  std::string Text() const;
};
using Slots = std::vector<std::pair<std::string, Value>>;

// "name=value ..." into its slots; nullopt for text that does not parse.
std::optional<Slots> ParseInterpretation(std::string_view text);
// The utterance's slots: its interpretation, or one slot 'defaultSlot' with
// its words when it has none (or one that does not parse).
Slots SlotsOf(const Utterance& utterance, const std::string& defaultSlot);

// The words of a text, split at blanks.
std::vector<std::string> Words(std::string_view text);

// The status the scenario scripted for this call of the engine function
// 'function', given after the delay it scripted; nullopt: the call runs.
std::optional<int> Scripted(std::string_view function);
// Drops the scripted failures and delays.
void ClearScripts();

}  // namespace speechsim

// The first line of an engine function a test can script to fail or wait.
#define SPEECHSIM_SCRIPTED(Result) \
  if (const auto scripted_ = ::speechsim::Scripted(__func__)) return static_cast<Result>(*scripted_)
