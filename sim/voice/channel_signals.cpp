// What the channel sends besides audio files: dialled digits, generated
// tones and winks, and the call analysis after a dial; and what it reads of
// the caller's identification.
#include <cmath>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "line/analog_line.h"
#include "voice/channel.h"

namespace simboard {
namespace {

// Sends dialled digits, tones and winks as lists of timed steps held in op_. Dial, PlayTone and
// Wink build the list and launch it, and ProduceSteps works through it frame by frame. StepsDone
// then finishes a tone or wink, or places the call of a dial; with call analysis it starts a wait,
// and AnalysisDone stores the result. CallProgress has no steps and enters at StepsDone. CallerId
// stands apart and reads the call on the analog line.
constexpr int64_t kDigitMs = 100, kDigitGapMs = 100, kCommaMs = 2000, kFlashMs = 500, kWinkMs = 150;
constexpr int kDialLevel = 8000;

struct AnalysisRow {
  Outcome outcome;
  long cpTerm;
  long connType;
  int64_t ms;  // how long the analysis takes to tell
};

constexpr AnalysisRow kAnalysis[] = {
    {Outcome::Connect, CR_CNCT, CON_PVD, 3000},   {Outcome::Machine, CR_CNCT, CON_PAMD, 3000},
    {Outcome::Busy, CR_BUSY, 0, 1500},            {Outcome::NoAnswer, CR_NOANS, 0, 30000},
    {Outcome::NoRingback, CR_NORB, 0, 5000},      {Outcome::Intercept, CR_CEPT, 0, 2000},
    {Outcome::NoDialtone, CR_NODIALTONE, 0, 1000}, {Outcome::Fax, CR_FAXTONE, 0, 3000},
};

// An outcome without a row is treated as the first one, Connect.
const AnalysisRow& RowOf(Outcome o) {
  for (const AnalysisRow& r : kAnalysis)
    if (r.outcome == o) return r;
  return kAnalysis[0];
}

std::vector<ToneStep> DialSteps(const char* digits) {
  std::vector<ToneStep> steps;
  for (const char* p = digits; *p; ++p) {
    Tone t = DtmfTone(*p);
    if (t.Sounding()) {
      // Only the tone step carries the character; the gap has none. "1,2" takes 100 + 100 + 2000 +
      // 100 + 100 = 2400 ms.
      steps.push_back({t, kDialLevel, kDigitMs, *p});
      steps.push_back({{}, 0, kDigitGapMs, 0});
    } else if (*p == ',') {
      steps.push_back({{}, 0, kCommaMs, 0});
    } else if (*p == '&' || *p == '!') {
      steps.push_back({{}, 0, kFlashMs, 0});
    }
    // Other marks (T, P, L, I, X) choose dialling kinds the board treats alike.
  }
  return steps;
}

// Copies the terminating zero too, so the buffer must hold one byte more than the text.
int CopyText(const std::string& text, unsigned char* buffer) {
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace

int VoiceChannel::Dial(long h, const char* digits, bool analysis, unsigned mode) {
  if (!digits) return Fail(h, EDX_BADPARM);
  Operation op;
  if (!Prepare(h, OpKind::Dial, nullptr, mode, &op)) return -1;
  op.steps = DialSteps(digits);
  op.callAnalysis = analysis;
  cpTerm_ = 0;
  int r = Launch(std::move(op));
  // An empty string, or one of ignored marks only, gives no steps. ProduceSteps would then return
  // at once and never reach StepsDone, so it is called here. The test reads op_ because op has
  // been moved from.
  if (op_.kind == OpKind::Dial && op_.steps.empty()) StepsDone();
  return r;
}

int VoiceChannel::CallProgress(long h, unsigned mode) {
  Operation op;
  if (!Prepare(h, OpKind::CallProgress, nullptr, mode, &op)) return -1;
  op.callAnalysis = true;
  cpTerm_ = 0;
  int r = Launch(std::move(op));
  StepsDone();
  return r;
}

int VoiceChannel::PlayTone(long h, std::vector<ToneStep> steps, const DV_TPT* tpt, unsigned mode) {
  Operation op;
  if (!Prepare(h, OpKind::Tone, tpt, mode, &op)) return -1;
  // ProduceSteps takes stepLeftMs of 0 to mean that a step has not begun, so a step of zero length
  // would start again in each frame and never advance.
  std::erase_if(steps, [](const ToneStep& s) { return s.ms == 0; });
  if (steps.empty()) return Fail(h, EDX_BADPARM, "A tone of no length");
  op.steps = std::move(steps);
  return Launch(std::move(op));
}

int VoiceChannel::Wink(long h, unsigned mode) {
  if (!Analog()) return Fail(h, EDX_NOSUPPORT, "The channel has no analog line");
  Operation op;
  if (!Prepare(h, OpKind::Wink, nullptr, mode, &op)) return -1;
  op.steps = {{{}, 0, kWinkMs, 0}};
  return Launch(std::move(op));
}

void VoiceChannel::ProduceSteps(Frame& out) {
  if (op_.analysing || op_.step >= op_.steps.size()) return;
  const ToneStep& s = op_.steps[op_.step];
  if (op_.stepLeftMs == 0) {
    op_.stepLeftMs = s.ms;
    // Handed over once, in the frame that starts the step, though the tone lasts for several.
    if (s.digit) out.digits += s.digit;
  }
  if (s.tone.Sounding()) SoundTone(out, s.tone, s.amplitude, &op_.tonePhase);
  // What a tick overshoots is not carried over, so a step lasts its length rounded up to whole
  // ticks.
  if (op_.stepLeftMs > 0 && (op_.stepLeftMs -= kTickMs) <= 0) {
    op_.stepLeftMs = 0;
    if (++op_.step == op_.steps.size()) StepsDone();
  }
}

void VoiceChannel::StepsDone() {
  if (op_.kind == OpKind::Tone || op_.kind == OpKind::Wink) {
    Finish(TM_NORMTERM);
    return;
  }
  // Digits sent: the call is placed; the party answers as it was told.
  AnalogLine* line = Analog();
  // An analog line places the call itself; another kind of line supplies the outcome it holds;
  // with no line the call connects.
  Outcome outcome = line ? line->Place() : line_ ? line_->TakeOutcome() : Outcome::Connect;
  op_.outcome = static_cast<int>(outcome);
  if (!op_.callAnalysis) {
    // Without analysis the line learns the outcome now, otherwise in AnalysisDone after the row's
    // time, such as 1500 ms for busy.
    if (line) line->Placed(outcome);
    Finish(TM_NORMTERM);
    return;
  }
  op_.analysing = true;
  op_.analysisLeftMs = RowOf(outcome).ms;
}

void VoiceChannel::AnalysisDone() {
  auto outcome = static_cast<Outcome>(op_.outcome);
  const AnalysisRow& row = RowOf(outcome);
  // The results are stored before Finish, so they are in place when the function ends.
  cpTerm_ = row.cpTerm;
  connType_ = row.connType;
  answerSize_ = row.connType ? 120 : 0;
  cpError_ = 0;
  if (AnalogLine* line = Analog()) line->Placed(outcome);
  Finish(TM_NORMTERM);
}

int VoiceChannel::CallerId(long h, int infoType, unsigned char* buffer) {
  if (!buffer) return Fail(h, EDX_BADPARM);
  AnalogLine* line = Analog();
  const CallInfo* call = line ? line->Caller() : nullptr;
  if (!call) return Fail(h, EDX_CLIDINFO);
  switch (infoType) {
    case MCLASS_DN:
      if (call->ani.empty()) break;
      return CopyText(call->ani, buffer);
    case MCLASS_DDN:
      // Single-format calls (sdmf) give neither dialled number nor name. A known item without a
      // value breaks out to EDX_CLIDINFO, while an unknown item is EDX_BADPARM.
      if (call->sdmf || call->dnis.empty()) break;
      return CopyText(call->dnis, buffer);
    case MCLASS_NAME:
      if (call->sdmf || call->name.empty()) break;
      return CopyText(call->name, buffer);
    case MCLASS_DATETIME: {
      // The clock at the time of the query, as eight digits: 5 March, 14:07 gives 03051407.
      std::time_t t = std::time(nullptr);
      std::tm tm{};
      localtime_r(&t, &tm);
      char text[16];
      std::strftime(text, sizeof text, "%m%d%H%M", &tm);
      return CopyText(text, buffer);
    }
    case CLIDINFO_FRAMETYPE:
      buffer[0] = call->sdmf ? CLIDFRAME_SDMF : CLIDFRAME_MDMF;
      buffer[1] = 0;
      return 0;
    default:
      return Fail(h, EDX_BADPARM, "Unknown caller identification item " + std::to_string(infoType));
  }
  return Fail(h, EDX_CLIDINFO);
}

}  // namespace simboard
