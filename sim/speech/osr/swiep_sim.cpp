// The simulated OpenSpeech endpointer: finds the caller's speech in the audio
// written to a detector by its energy, and hands that speech back to be read.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "endpointer.h"
#include "osr_text.h"
#include "speech/osr.h"
#include "speechsim.h"

// One detector's state. Its own lock guards the fields, while g_detectorsLock guards only the set
// of live handles. Start opens a run, the first Write creates the endpointer, and Stop closes the
// run.
struct SWIepDetector {
  std::mutex lock;
  // These names are also the list of what SWIepSetParameter accepts, so a new parameter must get a
  // default here before callers can set it.
  osrsim::Parameters parameters{{{u"swiep_threshold", u"400"},
                                 {u"swiep_leading_ms", u"300"},
                                 {u"swiep_trailing_ms", u"800"},
                                 {u"swiep_timeout_ms", u"7000"},
                                 {u"swiep_maxspeech_ms", u"20000"}}};
  bool started = false;
  bool promptDone = false;
  std::u16string sessionName;
  // Fixed by the first write after a start; later writes must match it. An acoustic reset leaves
  // it in place, so only the next start allows another coding.
  std::optional<speechsim::Coding> coding;
  std::u16string mediaType;
  // Null until audio arrives, and again after a start or an acoustic reset.
  std::unique_ptr<speechsim::Endpointer> endpointer;
  bool beginReported = false;
  std::vector<uint8_t> speech;  // kept audio not yet read
};

namespace {

std::atomic<int> g_initialised{0};
std::mutex g_detectorsLock;
std::set<SWIepDetector*> g_detectors;

// The detector behind a handle, locked, or null.
SWIepDetector* Find(SWIepDetector* detector) {
  // The address is looked up before anything behind it is read, so null or an unknown handle just
  // gives null. Callers take the detector's own lock themselves.
  std::lock_guard guard(g_detectorsLock);
  return g_detectors.count(detector) ? detector : nullptr;
}

// Not a plain getter: the first call that sees InSpeech answers BEGIN_SPEECH and sets
// beginReported, and later ones answer IN_SPEECH. Write and Read share the flag, so whichever asks
// first gets the beginning. Speech that begins and ends within one write goes straight to
// AFTER_SPEECH. Call it with the detector's lock held.
SWIepState StateOf(SWIepDetector& d) {
  if (!d.endpointer) return SWIep_LOOKING_FOR_SPEECH;
  switch (d.endpointer->state()) {
    case speechsim::Endpointer::Looking: return SWIep_LOOKING_FOR_SPEECH;
    case speechsim::Endpointer::InSpeech:
      if (d.beginReported) return SWIep_IN_SPEECH;
      d.beginReported = true;
      return SWIep_BEGIN_SPEECH;
    case speechsim::Endpointer::Ended: return SWIep_AFTER_SPEECH;
    case speechsim::Endpointer::TimedOut: return SWIep_TIMEOUT;
    case speechsim::Endpointer::TooLong: return SWIep_MAX_SPEECH;
  }
  return SWIep_ERROR;
}

speechsim::Endpointer::Settings SettingsOf(const osrsim::Parameters& p) {
  // The values are matched by position, so their order must stay that of the Settings fields.
  return {p.Number(u"swiep_threshold"), p.Number(u"swiep_leading_ms"), p.Number(u"swiep_trailing_ms"),
          p.Number(u"swiep_timeout_ms"), p.Number(u"swiep_maxspeech_ms")};
}

void SetPosition(int* at, long sample) {
  // Callers that don't want a position pass null.
  if (at) *at = static_cast<int>(sample);
}

}  // namespace

extern "C" {

SWIepFuncResult SWIepInit() {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  // Initialisations are counted, so each one needs its own terminate.
  ++g_initialised;
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepTerminate() {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  // Takes one off the count without going below zero, even when threads race: a failed exchange
  // reloads 'now' and the loop tests it again. After success 'now' still holds the old count, so
  // with a count of 1 the first call succeeds and the next finds 0 and reports INACTIVE.
  int now = g_initialised.load();
  while (now > 0 && !g_initialised.compare_exchange_weak(now, now - 1)) {
  }
  return now > 0 ? SWIep_RESULT_SUCCESS : SWIep_ERROR_INACTIVE;
}

SWIepFuncResult SWIepDetectorCreate(SWIepDetector** detector) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  if (!detector) return SWIep_ERROR_INVALID_PARAMETER;
  if (g_initialised == 0) return SWIep_ERROR_INACTIVE;
  std::lock_guard guard(g_detectorsLock);
  *detector = *g_detectors.insert(new SWIepDetector).first;
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepDetectorDestroy(SWIepDetector* detector) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  std::lock_guard guard(g_detectorsLock);
  // Erasing first makes a second destroy of the same handle an invalid parameter instead of a
  // second delete.
  if (!g_detectors.erase(detector)) return SWIep_ERROR_INVALID_PARAMETER;
  delete detector;
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepAcousticStateReset(SWIepDetector* detector) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  SWIepDetector* d = Find(detector);
  if (!d) return SWIep_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(d->lock);
  // The next write builds a new endpointer from the parameters as they then stand. Unread speech
  // is dropped, but the detector stays started.
  d->endpointer.reset();
  d->speech.clear();
  return SWIep_RESULT_SUCCESS;
}

// The simulated detector adapts to nothing: its acoustic state is empty.
SWIepFuncResult SWIepAcousticStateQuerySize(SWIepDetector* detector, unsigned int* size) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  if (!Find(detector) || !size) return SWIep_ERROR_INVALID_PARAMETER;
  *size = 0;
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepAcousticStateLoad(SWIepDetector* detector, const void* buffer, int len) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  // Here the length is signed, so negative values are refused too. Only an empty state loads,
  // which is what the size query announces.
  if (!Find(detector) || (len && !buffer) || len < 0) return SWIep_ERROR_INVALID_PARAMETER;
  return len == 0 ? SWIep_RESULT_SUCCESS : SWIep_ERROR_INVALID_DATA;
}

SWIepFuncResult SWIepAcousticStateSave(SWIepDetector* detector, void* buffer, unsigned int len) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  if (!Find(detector) || (len && !buffer)) return SWIep_ERROR_INVALID_PARAMETER;
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepStart(SWIepDetector* detector) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  SWIepDetector* d = Find(detector);
  if (!d) return SWIep_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(d->lock);
  // A running detector must be stopped before it can start again.
  if (d->started) return SWIep_ERROR_BUSY;
  d->started = true;
  d->promptDone = false;
  d->beginReported = false;
  d->coding.reset();
  d->endpointer.reset();
  d->speech.clear();
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepStop(SWIepDetector* detector) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  SWIepDetector* d = Find(detector);
  if (!d) return SWIep_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(d->lock);
  if (!d->started) return SWIep_ERROR_INACTIVE;
  // Read also needs a started detector, so speech left unread here can't be fetched any more; the
  // next start clears it.
  d->started = false;
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepPromptDone(SWIepDetector* detector) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  SWIepDetector* d = Find(detector);
  if (!d) return SWIep_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(d->lock);
  if (!d->started) return SWIep_ERROR_INACTIVE;
  d->promptDone = true;
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepSetParameter(SWIepDetector* detector, const char16_t* name, const char16_t* value) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  SWIepDetector* d = Find(detector);
  if (!d || !name || !value) return SWIep_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(d->lock);
  // Parameters::Set would add an unknown name, so it is refused beforehand.
  if (!d->parameters.Has(name)) return SWIep_ERROR_INVALID_PARAMETER;
  const std::u16string text = value;
  // Digits only, so Number never meets a sign or a letter: "800" passes, "-1" and an empty text
  // don't.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
    return SWIep_ERROR_INVALID_PARAMETER_VALUE;
  d->parameters.Set(name, value);
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepGetParameter(SWIepDetector* detector, const char16_t* name, char16_t* value, unsigned int* len) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  SWIepDetector* d = Find(detector);
  if (!d || !name || !len) return SWIep_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(d->lock);
  const int got = d->parameters.Get(name, value, len);
  return got < 0 ? SWIep_ERROR_INVALID_PARAMETER : got > 0 ? SWIep_ERROR_BUFFER_OVERFLOW : SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepWrite(SWIepDetector* detector, const SWIAudioSamples* samples, SWIepState* state,
                           int* beginSample, int* endSample) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  SWIepDetector* d = Find(detector);
  // An empty write may have null samples; it still creates the endpointer if needed and reports
  // the state.
  if (!d || !samples || !state || (samples->len && !samples->samples)) return SWIep_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(d->lock);
  if (!d->started) return SWIep_ERROR_INACTIVE;
  const auto coding = speechsim::CodingOfMediaType(osrsim::Wide(samples->type));
  if (!coding || (d->coding && *coding != *d->coding)) return SWIep_ERROR_INVALID_MEDIA_TYPE;
  // The parameters are read here once, so a change made after the first write waits for the next
  // endpointer.
  if (!d->endpointer) {
    d->coding = coding;
    d->mediaType = osrsim::Wide(samples->type);
    d->endpointer = std::make_unique<speechsim::Endpointer>(*coding, SettingsOf(d->parameters));
  }
  // Kept audio goes into the speech buffer, from whose front SWIepRead takes it.
  d->endpointer->Feed(static_cast<const uint8_t*>(samples->samples), samples->len, &d->speech);
  *state = StateOf(*d);
  SetPosition(beginSample, d->endpointer->beginSample());
  SetPosition(endSample, d->endpointer->endSample());
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepRead(SWIepDetector* detector, SWIAudioSamples* samples, SWIepState* state, int maxLen) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  SWIepDetector* d = Find(detector);
  if (!d || !samples || !state || maxLen < 0 || (maxLen && !samples->samples)) return SWIep_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(d->lock);
  if (!d->started) return SWIep_ERROR_INACTIVE;
  // maxLen was checked not to be negative, so the conversion keeps its value. With 800 bytes
  // waiting and a maxLen of 320, three reads give 320, 320 and 160 bytes.
  const std::size_t n = std::min<std::size_t>(maxLen, d->speech.size());
  // With nothing to copy the caller's buffer may be null, so memcpy is skipped.
  if (n) std::memcpy(samples->samples, d->speech.data(), n);
  d->speech.erase(d->speech.begin(), d->speech.begin() + static_cast<long>(n));
  samples->len = static_cast<unsigned int>(n);
  // The type points into the detector's own string, so it lasts no longer than the detector or the
  // next change of mediaType.
  samples->type = d->mediaType.empty() ? u"audio/basic" : d->mediaType.c_str();
  samples->status = 0;
  *state = d->endpointer ? StateOf(*d) : SWIep_LOOKING_FOR_SPEECH;
  return SWIep_RESULT_SUCCESS;
}

SWIepFuncResult SWIepSetSessionName(SWIepDetector* detector, const char16_t* sessionName, const char16_t*) {
  SPEECHSIM_SCRIPTED(SWIepFuncResult);
  SWIepDetector* d = Find(detector);
  if (!d || !sessionName) return SWIep_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(d->lock);
  d->sessionName = sessionName;
  return SWIep_RESULT_SUCCESS;
}
}
