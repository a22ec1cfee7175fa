// The call generator: one caller per line, each ringing, waiting for the
// answer, pressing its keys after the first prompt and waiting for the
// hang-up, then ringing again after a pause. Its timings come from the
// channels' watch; everything runs with the board locked.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <sstream>

#include "board/access.h"
#include "control/call_generator.h"
#include "line/analog_line.h"
#include "platform/path.h"
#include "sim/calls_scenario.h"
#include "voice/channel.h"
#include "voice/channel_watch.h"

namespace simboard {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kPollMs = 100;  // a line not ready yet is looked at again after this
// Caller names, taken in turn by call number: call 1 is Ada, call 8 Hal, call 9 Ada again.
constexpr const char* kNames[] = {"Ada", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal"};

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Nearest-rank percentile. Of 5 samples, 0.50 gives 0.5 * 4 + 0.5 = 2.5, cut to index 2, the
// median; 0.99 gives 4.46, index 4, the largest. The vector is taken by value because nth_element
// reorders it, and the caller's samples must keep growing in place.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  auto at = v.begin() + static_cast<long>(p * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), at, v.end());
  return *at;
}

// Moves each caller through its phases. Timers drive TryRing, Abandon and PressKeys; the channel
// calls the four overrides when operations and hook changes start or end. Both work on the same
// callers_ and report_ with no lock of their own, so each entry from outside must hold the board
// through Access.
class Generator final : public ChannelWatch {
 public:
  static Generator& Get() {
    static Generator* g = new Generator;  // lives as long as the board's timers may call it
    return *g;
  }

  // Checks the whole plan before it stops the run in progress, so a refused plan leaves that run
  // going.
  std::string Start(Board& board, const CallPlan& plan) {
    std::vector<AnalogLine*> lines;
    for (int n : plan.lines) {
      FarEnd* far = board.Line(n);
      if (!far || !far->Analog() || !far->Channel())
        return "line " + std::to_string(n) + (far ? " is not an analog line" : " does not exist");
      lines.push_back(static_cast<AnalogLine*>(far));
    }
    if (lines.empty()) return "no lines to call";
    if (plan.count <= 0 && plan.forMs <= 0) return "give the calls to answer (count=) or how long to call (for=)";
    Stop(board);
    plan_ = plan;
    board_ = &board;
    DropCallers();
    for (AnalogLine* line : lines) callers_.emplace_back(line);
    // byChannel_ and the timer actions keep the addresses of the elements, so callers_ must be
    // complete before this loop and must not grow during the run.
    for (Caller& c : callers_) byChannel_[c.line->Channel()] = &c;
    report_ = CallReport{};
    report_.running = true;
    prompts_.clear();
    resumes_.clear();
    started_ = Clock::now();
    firstRing_.reset();
    board.ResetHoldTime();
    const auto n = static_cast<int64_t>(callers_.size());
    for (int64_t i = 0; i < n; ++i) {
      callers_[i].line->Channel()->watch = this;
      // Spreads the first rings evenly: with spread=1000ms and 4 callers they fall due after 100,
      // 350, 600 and 850 ms.
      Schedule(callers_[i], kPollMs + plan.spreadMs * i / n);
    }
    return {};
  }

  // Does nothing unless the run is on this board. Timers are cancelled before DropCallers because
  // their actions refer to the callers it destroys. Only lines still ringing are hung up;
  // connected calls go on without being watched.
  void Stop(Board& board) {
    if (board_ != &board) return;
    for (Caller& c : callers_) {
      board.Cancel(c.timer);
      if (c.phase == Phase::Ringing) c.line->Hangup();
      if (c.line->Channel()) c.line->Channel()->watch = nullptr;
    }
    DropCallers();
    Finish();
  }

  // The board is rebuilt: its lines and timers are gone.
  void Forget() {
    // Neither lines nor timers are touched, since they no longer exist. board_ is cleared before
    // Finish so that it does not ask the old board for its clock; the simulated time then counts
    // as 0.
    DropCallers();
    board_ = nullptr;
    Finish();
  }

  // Works on a copy, so it can be called in the middle of a run. Times count from the first ring,
  // not from the start of the run: 30 calls completed in the 60 s since then give 0.5 calls per
  // second.
  CallReport Report() const {
    CallReport r = report_;
    Clock::time_point end = r.running ? Clock::now() : ended_;
    if (firstRing_) {
      r.elapsedS = MsBetween(*firstRing_, end) / 1000;
      int64_t simEnd = r.running && board_ ? board_->Now() : simEnded_;
      r.simulatedS = static_cast<double>(simEnd - simFirstRing_) / 1000;
    }
    r.callsPerS = r.elapsedS > 0 ? static_cast<double>(r.completed) / r.elapsedS : 0;
    r.promptP50Ms = Percentile(prompts_, 0.50);
    r.promptP99Ms = Percentile(prompts_, 0.99);
    r.resumeP50Ms = Percentile(resumes_, 0.50);
    r.resumeP99Ms = Percentile(resumes_, 0.99);
    r.resumeSamples = static_cast<long>(resumes_.size());
    // Read live during the run; afterwards the values Finish stored in report_ stand.
    if (r.running && board_) r.clockHoldMaxMs = board_->LongestHoldMs(), r.lockWaitMaxMs = board_->LongestWaitMs();
    return r;
  }

  // Any operation the application starts ends the wait for its reaction, but only the first play
  // of a call gives a prompt sample, measured from the answer.
  void Started(VoiceChannel& channel, OpKind kind) override {
    Caller* c = Find(channel);
    if (!c || c->phase != Phase::Connected) return;
    const auto now = Clock::now();
    Resumed(*c, now);
    if (kind == OpKind::Play && !c->prompted) {
      c->prompted = true;
      prompts_.push_back(MsBetween(c->answeredAt, now));
    }
  }

  // The end of each operation starts a new wait for the application's next step. keysDue lets only
  // the first play to end in a call set off the keys; later plays would otherwise press them
  // again.
  void Ended(VoiceChannel& channel, OpKind kind) override {
    Caller* c = Find(channel);
    if (!c || c->phase != Phase::Connected) return;
    c->eventAt = Clock::now();
    c->awaitingResume = true;
    if (kind == OpKind::Play && !c->keysDue) {
      c->keysDue = true;
      After(*c, plan_.thinkMs, [this, c] { PressKeys(*c); });
    }
  }

  void HookStarted(VoiceChannel& channel, int) override {
    if (Caller* c = Find(channel); c && c->phase == Phase::Connected) Resumed(*c, Clock::now());
  }

  void HookEnded(VoiceChannel& channel, int state) override {
    Caller* c = Find(channel);
    if (!c) return;
    const auto now = Clock::now();
    // Going off hook while ringing is the answer. The pending timer is the one that would abandon
    // the ring, so it has to go.
    if (state == DX_OFFHOOK && c->phase == Phase::Ringing) {
      board_->Cancel(c->timer);
      SetPhase(*c, Phase::Connected);
      // The answer is also the first event the application must react to, so the first resume
      // sample starts at the same moment as the prompt sample.
      c->answeredAt = c->eventAt = now;
      c->awaitingResume = true;
      c->prompted = c->keysDue = false;
      ++report_.answered;
    } else if (state == DX_ONHOOK && c->phase == Phase::Connected) {
      // May still hold the key press or the caller's own hang-up, neither of which belongs to the
      // next call.
      board_->Cancel(c->timer);
      SetPhase(*c, Phase::Waiting);
      c->hungUpAt = now;
      ++report_.completed;
      // With all calls placed the application may end with this hang-up,
      // taking the board and its timers along: the report is due now.
      if (PlacingOver()) return TryRing(*c);
      Schedule(*c, Gap());
    }
  }

 private:
  // Waiting covers the time before the first ring and between calls. Done is set only by TryRing,
  // once no more calls are to be placed.
  enum class Phase { Waiting, Ringing, Connected, Done };
  struct Caller {
    explicit Caller(AnalogLine* l) : line(l) {}
    AnalogLine* line;
    Phase phase = Phase::Waiting;
    // 0 when none is pending. A caller has one timer at most, used in turn for ringing,
    // abandoning, keys and hanging up.
    uint64_t timer = 0;
    long call = 0;  // the number of the call now placed
    bool prompted = false, keysDue = false, awaitingResume = false;
    Clock::time_point answeredAt, eventAt, hungUpAt;
  };

  void DropCallers() {
    callers_.clear();
    byChannel_.clear();
    ringing_ = 0;
  }

  // Rings in flight are counted as callers enter and leave the phase.
  void SetPhase(Caller& c, Phase phase) {
    // The two comparisons count as 0 or 1: Waiting to Ringing adds 1, Ringing to Connected takes 1
    // away, Waiting to Done changes nothing. Setting phase directly would put the count wrong.
    ringing_ += (phase == Phase::Ringing) - (c.phase == Phase::Ringing);
    c.phase = phase;
  }

  Caller* Find(VoiceChannel& channel) {
    auto it = byChannel_.find(&channel);
    return it == byChannel_.end() ? nullptr : it->second;
  }

  // Clearing the flag makes one sample per event, however many operations follow it.
  void Resumed(Caller& c, Clock::time_point now) {
    if (!c.awaitingResume) return;
    c.awaitingResume = false;
    resumes_.push_back(MsBetween(c.eventAt, now));
  }

  template <typename F>
  void After(Caller& c, int64_t ms, F action) {
    // Replaces whatever was pending, which keeps the caller to a single timer.
    board_->Cancel(c.timer);
    c.timer = board_->After(std::max<int64_t>(ms, 0), [&c, action] {
      // Cleared before the action runs: the action may set the next timer, and clearing afterwards
      // would lose its id, leaving it impossible to cancel.
      c.timer = 0;
      action();
    });
  }

  void Schedule(Caller& c, int64_t ms) {
    After(c, ms, [this, &c] { TryRing(c); });
  }

  // The pause after a hang-up, in simulated time for the real gap.
  int64_t Gap() const { return static_cast<int64_t>(static_cast<double>(plan_.gapMs) * board_->Scale()); }

  bool PlacingOver() const {
    // A count takes precedence over a duration, and it counts answered calls, so an abandoned ring
    // is made up for by another.
    if (plan_.count > 0) return report_.answered >= plan_.count;
    return MsBetween(started_, Clock::now()) >= static_cast<double>(plan_.forMs);
  }

  // The line may ring once it is idle, on hook, an application holds its
  // channel open, and the gap after its last call has passed in real time.
  bool Ready(const Caller& c) const {
    // The string_view makes this a comparison of the text, not of two pointers.
    if (c.line->StateName() != std::string_view("idle") || c.line->OffHook()) return false;
    if (!board_->devices().AnyOpenOn(c.line->Channel())) return false;
    // The timer for the gap runs in simulated time, so the real time is checked again here. The
    // first call of a line has no hang-up to wait for.
    return c.call == 0 || MsBetween(c.hungUpAt, Clock::now()) >= static_cast<double>(plan_.gapMs);
  }

  void TryRing(Caller& c) {
    // Rings still unanswered count against the total: no more than it asks.
    if (PlacingOver() || (plan_.count > 0 && report_.answered + ringing_ >= plan_.count)) {
      // Enough rings are out but not yet answered, so the caller stays in play. With count=10, 8
      // answered and 2 ringing it polls; if one ring is abandoned, 8 + 1 leaves room for it.
      if (!PlacingOver()) return Schedule(c, kPollMs);
      SetPhase(c, Phase::Done);
      // CheckDone may destroy the callers, c included, so nothing may use c after it.
      return CheckDone();
    }
    if (!Ready(c)) return Schedule(c, kPollMs);
    // Kept local until the line has accepted the ring, so a refused ring uses up no number. With a
    // first ANI of 100, call 3 comes from 102.
    long n = report_.placed + 1;
    CallInfo info{std::to_string(plan_.firstAni + n - 1), plan_.dnis,
                  kNames[(n - 1) % (sizeof kNames / sizeof kNames[0])], false};
    if (!c.line->Ring(info, 0).empty()) return Schedule(c, kPollMs);
    report_.placed = n;
    c.call = n;
    SetPhase(c, Phase::Ringing);
    // Set once per run, in real and simulated time together: both spans in the report start here.
    if (!firstRing_) firstRing_ = Clock::now(), simFirstRing_ = board_->Now();
    After(c, plan_.abandonMs, [this, &c] { Abandon(c); });
  }

  void Abandon(Caller& c) {
    if (c.phase != Phase::Ringing) return;
    c.line->Hangup();
    ++report_.abandoned;
    SetPhase(c, Phase::Waiting);
    // Counts as a hang-up, so that Ready keeps the gap after an unanswered ring as well.
    c.hungUpAt = Clock::now();
    Schedule(c, Gap());
  }

  void PressKeys(Caller& c) {
    if (c.phase != Phase::Connected) return;
    // Entries go by call number, not by line: with keys=1,2 calls 1 and 3 press 1, call 2 presses
    // 2. Without any keys the string is empty and nothing is sent.
    const std::string& keys = plan_.keys.empty() ? std::string() : plan_.keys[(c.call - 1) % plan_.keys.size()];
    if (!keys.empty()) c.line->Dtmf(keys);
    if (plan_.hangupMs > 0) {
      // Remembered so that the action hangs up this call only, not a later one on the same line.
      long call = c.call;
      // Each key pushes the hang-up back by 200 ms: hangup=2s with three keys gives 2600 ms.
      After(c, plan_.hangupMs + static_cast<int64_t>(keys.size()) * 200, [this, &c, call] {
        if (c.phase != Phase::Connected || c.call != call) return;
        c.line->Hangup();
        ++report_.callerHangups;
        // The loop-current drop is the event the application answers.
        c.eventAt = Clock::now();
        // The phase stays Connected: the call counts as completed only when the application goes
        // on hook and HookEnded sees it.
        c.awaitingResume = true;
      });
    }
  }

  // The run ends with the last caller to reach Done. The channels are released from the watch
  // before the callers that name them are dropped.
  void CheckDone() {
    for (const Caller& c : callers_)
      if (c.phase != Phase::Done) return;
    for (Caller& c : callers_)
      if (c.line->Channel()) c.line->Channel()->watch = nullptr;
    DropCallers();
    Finish();
  }

  void Finish() {
    // Makes the end count once: a Stop after the run is over neither moves the end time nor writes
    // the report file again.
    if (!report_.running) return;
    // Cleared, and the end times set, before Report is called for the file, so that it uses these
    // fixed times and not the running clock.
    report_.running = false;
    ended_ = Clock::now();
    simEnded_ = board_ ? board_->Now() : simFirstRing_;
    if (board_) report_.clockHoldMaxMs = board_->LongestHoldMs(), report_.lockWaitMaxMs = board_->LongestWaitMs();
    // The application may end with the last call: the report is kept.
    if (!plan_.reportPath.empty()) plat::WriteFileAtomic(plan_.reportPath, CallsReportText(Report()) + "\n");
    if (board_) board_->Notify();
  }

  Board* board_ = nullptr;
  CallPlan plan_;
  // Not to be resized during a run: byChannel_ and the timers point into it.
  std::vector<Caller> callers_;
  long ringing_ = 0;  // callers in Phase::Ringing
  std::unordered_map<const VoiceChannel*, Caller*> byChannel_;
  CallReport report_;
  std::vector<double> prompts_, resumes_;
  Clock::time_point started_, ended_;
  std::optional<Clock::time_point> firstRing_;
  int64_t simFirstRing_ = 0, simEnded_ = 0;
};

}  // namespace

// Access is taken before the generator is touched, as in the three functions below, because timers
// and channel events use the same state.
std::string StartCalls(const CallPlan& plan) {
  Access a;
  return Generator::Get().Start(a.board, plan);
}

void StopCalls() {
  Access a;
  Generator::Get().Stop(a.board);
}

void ForgetCalls() {
  Access a;
  Generator::Get().Forget();
}

CallReport CallsReport() {
  Access a;
  return Generator::Get().Report();
}

// One line of key=value pairs, used for the control reply and the report file alike. running
// prints as 0 or 1, and fractional values get two decimals: 12.5 s appears as 12.50.
std::string CallsReportText(const CallReport& r) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(2);
  out << "running=" << r.running << " placed=" << r.placed << " answered=" << r.answered
      << " completed=" << r.completed << " abandoned=" << r.abandoned << " caller_hangups=" << r.callerHangups
      << " elapsed_s=" << r.elapsedS << " simulated_s=" << r.simulatedS << " calls_per_s=" << r.callsPerS
      << " prompt_p50_ms=" << r.promptP50Ms << " prompt_p99_ms=" << r.promptP99Ms
      << " resume_p50_ms=" << r.resumeP50Ms << " resume_p99_ms=" << r.resumeP99Ms
      << " resume_samples=" << r.resumeSamples << " clock_hold_max_ms=" << r.clockHoldMaxMs
      << " lock_wait_max_ms=" << r.lockWaitMaxMs;
  return out.str();
}

}  // namespace simboard
