// The other end of a line: the caller or the called party. It transmits
// what the scenario has it say (its record source, digits, tones) on its
// own time slot, hears what its line listens to, and decides how the next
// call placed to it ends (answer-next).
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bus/capture.h"
#include "bus/frame.h"
#include "voice/codec.h"

namespace simboard {

class Board;
class VoiceChannel;

// How a call placed on the line ends, and the results call analysis reports.
enum class Outcome { Connect, Busy, NoAnswer, NoRingback, Intercept, NoDialtone, Fax, Machine };
bool ParseOutcome(const std::string& name, Outcome* out);
const char* OutcomeName(Outcome o);

struct CallInfo {
  std::string ani, dnis, name;
  bool sdmf = false;  // single-message caller-ID frame: number only
};

// One part of what the far end says: a file's bytes in a coding, a tone or
// silence, for a time or (a file) to its end.
struct SourcePart {
  enum Kind { Silence, Sound, File } kind = Silence;
  int64_t ms = 0;  // 0: a file to its end, else the part's length
  simboard::Tone tone;
  std::string path;
  AudioFormat format;
  std::string data;  // the file's bytes
};

struct CallCounts {
  long offered = 0, answered = 0, completed = 0, abandoned = 0, remoteHangups = 0;
  long placed = 0, connected = 0, failed = 0;
};

class FarEnd : public Endpoint {
 public:
  FarEnd(Board& board, int number);
  int Number() const { return number_; }
  VoiceChannel* Channel() const { return channel_; }
  void SetChannel(VoiceChannel* c) { channel_ = c; }
  virtual bool Analog() const { return false; }

  // Scenario operations; each returns an error text, empty on success.
  virtual std::string Ring(const CallInfo& call, int64_t abandonMs);
  virtual std::string Hangup();
  std::string Dtmf(const std::string& digits);
  std::string PlayTone(const Tone& tone, int64_t ms);
  std::string SetSource(std::vector<SourcePart> parts);
  void QueueOutcome(Outcome o) { outcomes_.push_back(o); }
  // The outcome of the next call placed to this end (Connect when none queued).
  Outcome TakeOutcome();

  virtual std::string StateName() const { return "idle"; }
  // The far end is present (answered or calling): loop current flows.
  virtual bool Present() const { return true; }
  const CallCounts& Counts() const { return counts_; }
  const std::string& Dialled() const { return dialled_; }
  void AddDialled(char digit) { dialled_ += digit; }
  Capture& Heard() { return heard_; }
  virtual void Reset();

  void Produce(Frame& out, int64_t now) override;
  void Consume(const Frame& in, int64_t now) override;
  bool Busy() const override;

 protected:
  // The source restarts with each new call.
  void RestartSource();
  virtual bool Talking() const { return Present(); }

  Board& board_;
  int number_;
  VoiceChannel* channel_ = nullptr;
  CallCounts counts_;
  std::deque<Outcome> outcomes_;
  std::string dialled_;
  Capture heard_;

 private:
  std::vector<SourcePart> source_;
  size_t part_ = 0;
  int64_t partMs_ = 0;
  size_t partByte_ = 0;
  long byteAcc_ = 0;
  std::string pendingDigits_;  // DTMF to send, one per 100 ms
  int64_t digitMs_ = 0;
  Tone tone_;
  int64_t toneLeftMs_ = 0;
  long tonePhase_ = 0;
  std::unique_ptr<Decoder> decoder_;
};

}  // namespace simboard
