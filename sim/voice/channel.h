// One voice channel: plays and records paced by the byte rate of their
// format, digit collection, tone generation and detection, dialling with
// call analysis, the hook of its analog line, and what it hears on the bus.
// Each function runs on the board's ticks; its completion is posted to the
// handle that started it (nothing is posted for a synchronous call).
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/capture.h"
#include "vendor/csp.h"
#include "bus/frame.h"
#include "voice/codec.h"
#include "voice/termination.h"
#include "voice/tones.h"
#include "voice/play_feed.h"
#include "voice/transfer.h"
#include "voice/channel_watch.h"

namespace simboard {

class Board;
class FarEnd;
class AnalogLine;
class FaxResource;

enum class OpKind { None, Play, Record, GetDigits, Dial, CallProgress, Tone, Wink };

struct ToneStep {
  Tone tone;  // none: a pause
  int amplitude = 0;
  int64_t ms = -1;  // -1: until something ends the function
  char digit = 0;   // the DTMF digit the step sends
};

struct Operation {
  OpKind kind = OpKind::None;
  long handle = -1;
  bool sync = false;
  Terminations term;
  int64_t elapsedMs = 0;
  bool paused = false;
  // Plays and records.
  AudioFormat format;
  long byteAcc = 0;
  long bytes = 0;
  long maxBytes = -1;  // the maximum time as a byte count
  std::shared_ptr<PlayFeed> feed;  // a play's source
  std::unique_ptr<TransferWriter> writer;
  std::unique_ptr<Encoder> encoder;
  std::vector<int> slots;  // recording two slots at once
  int64_t beepMs = 0;
  int closeFd = -1;  // a file the library opened for the function
  long pending = 0;  // termination reasons found since the last check
  // Digits and detectors.
  int digitsSeen = 0;
  int64_t lastDigitMs = -1;
  DV_DIGIT* digitsOut = nullptr;
  int collected = 0;
  int64_t silentSamples = 0, loudSamples = 0;
  int64_t loopDropAt = -1;
  // Tones, dialling and call analysis.
  std::vector<ToneStep> steps;
  size_t step = 0;
  int64_t stepLeftMs = 0;
  long tonePhase = 0;
  bool callAnalysis = false;
  bool analysing = false;
  int64_t analysisLeftMs = 0;
  int outcome = 0;
};

class VoiceChannel : public Endpoint {
 public:
  VoiceChannel(Board& board, std::string name, int boardNumber, int channelNumber, FarEnd* line);
  ~VoiceChannel() override;

  const std::string& Name() const { return name_; }
  int BoardNumber() const { return boardNumber_; }
  int ChannelNumber() const { return channelNumber_; }
  FarEnd* Line() const { return line_; }
  AnalogLine* Analog() const;
  FaxResource* Fax() const { return fax_.get(); }
  void AddFax();

  // Every function returns 0, or -1 with the handle's last error set.
  // Functions started without EV_ASYNC run to their end before returning
  // (the caller waits on the board with WaitDone).
  int Play(long h, const DX_IOTT* iott, const DV_TPT* tpt, const DX_XPB* xpb, unsigned mode, DX_UIO uio);
  int Record(long h, const DX_IOTT* iott, const DV_TPT* tpt, const DX_XPB* xpb, unsigned mode,
             const SC_TSINFO* slots, DX_UIO uio);
  int GetDigits(long h, const DV_TPT* tpt, DV_DIGIT* out, unsigned mode);
  int Dial(long h, const char* digits, bool analysis, unsigned mode);
  int CallProgress(long h, unsigned mode);
  int PlayTone(long h, std::vector<ToneStep> steps, const DV_TPT* tpt, unsigned mode);
  int SetHook(long h, int state, unsigned mode);
  int Wink(long h, unsigned mode);
  bool RingsReached(int rings) const;
  int Stop(long h);
  int Pause(long h, bool pause);
  // Closes 'fd' when the running function ends (now, when none runs).
  void CloseWhenDone(int fd);

  // Digits.
  void ClearDigits() { digits_.clear(); }
  int BufferedDigits() const { return static_cast<int>(digits_.size()); }
  void SetDigitBufferMode(int mode) { cyclicDigits_ = mode == DX_DIGCYCLIC; }
  int DigitBufferMode() const { return cyclicDigits_ ? DX_DIGCYCLIC : DX_DIGTRUNC; }
  void SetDigitTypes(unsigned types) { digitTypes_ = types; }

  // User tones: the template last built goes onto the channel with AddTone.
  int AddTone(long h, const ToneTemplate& tone, char digit, int digitType);
  void DeleteTones() { tones_.clear(); }
  int EnableTone(long h, int id, int mask, bool enable);
  long LastToneId() const { return lastToneId_; }

  // Routing.
  int Listen(long h, int slot);

  // Attributes.
  long State() const;
  long TermMask() const { return termMask_; }
  long Transferred() const { return transferred_; }
  long CallProgressResult() const { return cpTerm_; }
  long ConnectionType() const { return connType_; }
  long AnswerSize() const { return answerSize_; }
  void SetStatus(long termMask, long cpTerm, long cpError);
  long CallProgressError() const { return cpError_; }
  long LineStatus() const;
  long HookState() const;
  long RingCount() const;
  int CallerId(long h, int infoType, unsigned char* buffer);

  // The call-status transitions a handle's mask asks for, and the queue dx_getevt reads.
  void PostStatus(uint16_t event, uint16_t data);
  bool TakeEvent(DX_EBLK* out);
  long QueuedEvents() const { return static_cast<long>(eventQueue_.size()); }
  void LoopCurrent(bool on);
  // The line's hook switch finished.
  void HookDone(int state);

  // Continuous speech processing: echo-cancelled streaming of what the
  // channel hears to a callback, alongside whatever plays. Only channels the
  // inventory gives it have it; the others refuse its calls.
  void EnableCsp() { cspCapable_ = true; }
  bool CspCapable() const { return cspCapable_; }
  int SetCspParameter(long h, unsigned long id, long value);
  int CspParameter(long h, unsigned long id, long* value) const;
  int StartStream(long h, const DV_TPT* tpt, const DX_XPB* xpb, EC_STREAM_CB callback, unsigned mode);
  int StopStream(long h, unsigned long type, unsigned mode);
  bool Streaming() const { return stream_.running; }

  long Parameter(unsigned long id) const;
  void SetParameter(unsigned long id, long value) { parameters_[id] = value; }
  void AdjustSpeedVolume(int table, int action, int size);
  void SpeedVolume(int* volume, int* speed) const { *volume = volume_, *speed = speed_; }
  // Digits that adjust speed or volume while a play runs.
  void AddSpeedVolumeDigit(const DX_SVCB& condition) { svDigits_.push_back(condition); }
  void ClearSpeedVolumeDigits() { svDigits_.clear(); }
  DX_SVMT& SpeedVolumeTable(int table) { return table == SV_SPEEDTBL ? speedTable_ : volumeTable_; }

  // Told of every function and hook switch (the call generator); may be null.
  ChannelWatch* watch = nullptr;

  Capture& Transmitted() { return transmitted_; }
  Capture& Received() { return received_; }

  // Ends whatever runs (the board is being rebuilt or reset).
  void Abandon();
  bool Busy() const override;
  // The serial of the running function; Done(serial) once it ended.
  uint64_t Serial() const { return opSerial_; }
  bool Done(uint64_t serial) const { return opSerial_ != serial || op_.kind == OpKind::None; }
  bool HookSwitching() const { return hookSwitching_; }

  void Produce(Frame& out, int64_t now) override;
  void Consume(const Frame& in, int64_t now) override;

 private:
  // Checks common to every function: false with the error set.
  bool Prepare(long h, OpKind kind, const DV_TPT* tpt, unsigned mode, Operation* op);
  // Makes 'op' the running function; it may end at once (typed-ahead digits).
  int Launch(Operation op);
  void Finish(long termMask);
  int Fail(long h, long code, const std::string& text = {});
  // A file the function could not write (a full disk): the library's system
  // error, with the system's text.
  int FailFile(long h, const TransferWriter& writer);
  // A digit arrived on what the channel hears.
  void OnDigit(char digit, int type);
  void OnTone(const Tone& now);
  void CollectDigits();
  long DigitConditions(bool atStart);
  void Detect(const Frame& in);
  long TimeConditions();
  void ProducePlay(Frame& out);
  // A play's source stops being read ahead (its function ended).
  void CloseFeed(Operation& op);
  void ProduceSteps(Frame& out);
  void ConsumeRecord(const Frame& in);
  void ConsumeStream(const Frame& in);
  void StepsDone();
  void AnalysisDone();
  void CheckEnd();

  Board& board_;
  std::string name_;
  int boardNumber_, channelNumber_;
  FarEnd* line_;
  std::unique_ptr<FaxResource> fax_;
  Operation op_;
  uint64_t opSerial_ = 0;

  std::deque<std::pair<char, int>> digits_;
  bool cyclicDigits_ = false;
  unsigned digitTypes_ = D_DTMF;
  struct UserTone {
    ToneTemplate tone;
    char digit = 0;
    int digitType = 0;
    bool onEvents = true, offEvents = true;
    bool sounding = false;
  };
  std::vector<UserTone> tones_;
  long lastToneId_ = -1;
  Tone heardTone_;

  long termMask_ = 0, transferred_ = 0, cpTerm_ = 0, cpError_ = 0, connType_ = 0, answerSize_ = 0;
  int hookState_ = DX_ONHOOK;
  bool hookSwitching_ = false;
  long hookHandle_ = -1;
  bool hookSync_ = false;
  uint64_t hookTimer_ = 0;
  int64_t silentRun_ = 0;
  bool silent_ = true;
  std::deque<DX_EBLK> eventQueue_;
  std::map<unsigned long, long> parameters_;
  int volume_ = 0, speed_ = 0;
  std::vector<DX_SVCB> svDigits_;
  DX_SVMT speedTable_{}, volumeTable_{};
  Capture transmitted_, received_;
  std::unique_ptr<Decoder> heardDecoder_;
  std::vector<int16_t> decoded_;  // a play's tick, before resampling
  bool cspCapable_ = false;
  std::map<unsigned long, long> cspParameters_;
  struct Stream {
    bool running = false;
    long handle = -1;
    EC_STREAM_CB callback = nullptr;
    AudioFormat format;
    std::unique_ptr<Encoder> encoder;
    long byteAcc = 0;
    long bytes = 0;
    long maxBytes = -1;
    std::string pending;  // encoded audio not yet handed over
  } stream_;
};

}  // namespace simboard
