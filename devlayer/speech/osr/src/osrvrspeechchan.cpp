/*
 * Runs speech recognitions by passing audio through an endpointer into a recogniser whose
 * computation has its own thread. StartRecognition starts both engines and signals that thread;
 * Feed, on the audio thread, writes chunks to the endpointer and hands on what it reads back once
 * speech has begun. The recognition thread computes until an ending status, stops the endpointer,
 * stores the XML text under resultLock and posts the status to the owner. The libraries must have
 * been initialised through the manager before a channel is created, and channels must be gone
 * before it is released.
 */
#include "osrvrspeechchan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "osrstatus.h"
#include "osrvr.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "velim/errors.h"
#include "velim/ovglobal.h"

// Both macros note the source and line and are joined to Err_ by a comma, so the value of the
// whole expression is Err_'s. Where a caller tests that value, true means carry on in spite of the
// error and false means give up.
#define CHANSTORE() ErrStore("OsrVrSpeechChan", __LINE__)
#define MGRSTORE() ErrStore("OsrVrSpeechChanMgr", __LINE__)

namespace {

constexpr size_t kWideLimit = 128;
constexpr unsigned kParamValueChars = 256;
constexpr size_t kXmlReserve = 4096;
constexpr char16_t kResultFormat[] = u"application/x-vnd.speechworks.emma+xml";
constexpr char16_t kGrammarType[] = u"uri/2.0";

// Guards g_manager, and is held through the whole initialisation so that two threads cannot both
// initialise the libraries.
std::mutex g_managerLock;
COsrVrSpeechChanMgr* g_manager = nullptr;
// Shared by the channels of the process, hence atomic: two sessions started at once still get
// different numbers.
std::atomic<int> g_sessionCounter{0};

// The statuses after which the computation is not called again. SWIrec_STATUS_SPEECH_DETECTED is
// not among them, so a recognition goes on after reporting speech.
bool IsEnding(int status) {
  return status == SWIrec_STATUS_SUCCESS || status == SWIrec_STATUS_NO_MATCH || status == SWIrec_STATUS_MAX_CPU_TIME ||
         status == SWIrec_STATUS_STOPPED;
}

// A narrow text as wide characters, at most kWideLimit of them.
bool Wide(const char* text, std::u16string* out) {
  *out = plat::Utf8ToU16(text ? text : "");
  // The comparison is strict: 127 UTF-16 units pass and 128 are refused. A null text becomes an
  // empty one and passes.
  return out->size() < kWideLimit;
}

// The descriptor points into the uri string of the same object, so an instance must stay where it
// is, unchanged, until the engine call that uses it has returned. A copy would still point into
// the original.
struct GrammarData {
  std::u16string uri;
  SWIrecGrammarData data{};
  bool Make(const char* narrow) {
    if (!Wide(narrow, &uri)) return false;
    data = SWIrecGrammarData{kGrammarType, uri.c_str(), nullptr, 0, nullptr, nullptr};
    return true;
  }
};

}  // namespace

COsrVrSpeechChanMgr* COsrVrSpeechChanMgr::Get() {
  std::lock_guard l(g_managerLock);
  if (g_manager) return g_manager;
  auto* manager = new COsrVrSpeechChanMgr;
  // A failed initialisation is not remembered: g_manager stays null and the next call tries again.
  if (!manager->Init()) {
    delete manager;
    return nullptr;
  }
  return g_manager = manager;
}

// Users are not counted, so one call ends the libraries for the whole process. Calling it without
// a manager does nothing.
void COsrVrSpeechChanMgr::Release() {
  std::lock_guard l(g_managerLock);
  if (!g_manager) return;
  g_manager->Terminate();
  delete g_manager;
  g_manager = nullptr;
}

bool COsrVrSpeechChanMgr::Init() {
  int r = SWIrecInit(nullptr);
  if (r != SWIrec_SUCCESS) return MGRSTORE(), Err_(1, "SWIrecInit failed with status %s", SwiRecResultName(r));
  r = SWIepInit();
  if (r != SWIep_RESULT_SUCCESS) {
    // Undoes the first half, so that a later attempt does not find the recogniser library already
    // initialised.
    SWIrecTerminate();
    return MGRSTORE(), Err_(2, "SWIepInit failed with status %s", SwiEpResultName(r));
  }
  return true;
}

// A failure in the first library is only reported; the second is terminated all the same.
void COsrVrSpeechChanMgr::Terminate() {
  int r = SWIrecTerminate();
  if (r != SWIrec_SUCCESS) MGRSTORE(), Err_(3, "SWIrecTerminate failed with status %s", SwiRecResultName(r));
  r = SWIepTerminate();
  if (r != SWIep_RESULT_SUCCESS) MGRSTORE(), Err_(4, "SWIepTerminate failed with status %s", SwiEpResultName(r));
}

COsrVrSpeechChan::COsrVrSpeechChan(COsrVR* owner, const char* format) : owner(owner) {
  int needed = 0;
  OvCopyString(format ? format : "", audioFormat, sizeof audioFormat, &needed);
  xmlResult.reserve(kXmlReserve);
  // The name is compared exactly, including case. An unknown one, say "pcm", reports error 54, but
  // the channel is still built and treats its audio as audio/basic, like "muLaw".
  if (std::strcmp(audioFormat, "muLaw") == 0) mediaType = u"audio/basic";
  else if (std::strcmp(audioFormat, "aLaw") == 0) mediaType = u"audio/x-alaw-basic";
  else if (std::strcmp(audioFormat, "linear") == 0) mediaType = u"audio/L16;rate=8000";
  else CHANSTORE(), Err_(54, "Unsupported audio format"), mediaType = u"audio/basic";
}

COsrVrSpeechChan* COsrVrSpeechChan::Create(COsrVR* owner, const char* audioFormat) {
  auto* chan = new COsrVrSpeechChan(owner, audioFormat);
  // The thread comes last because it works with both engine objects. If a step fails, the
  // destructor releases just what the earlier steps made, since it checks the thread and each
  // handle.
  if (chan->CreateDetector() && chan->CreateRecognizer() && chan->StartThread()) return chan;
  delete chan;
  return nullptr;
}

bool COsrVrSpeechChan::CreateDetector() {
  if (detector) return CHANSTORE(), Err_(2, "SWIeiDetector already exists");
  const int r = SWIepDetectorCreate(&detector);
  if (r != SWIep_RESULT_SUCCESS) {
    // Null marks the handle as not created, which is what keeps the destructor from destroying it.
    detector = nullptr;
    return CHANSTORE(), Err_(3, "SWIepDetectorCreate failed with status %s", SwiEpResultName(r));
  }
  return true;
}

bool COsrVrSpeechChan::CreateRecognizer() {
  // StartSession calls this again to replace the recogniser and must clear the handle first, or it
  // ends here with error 5.
  if (recognizer) return CHANSTORE(), Err_(5, "SWIrecRecognizer already exists");
  const int r = SWIrecRecognizerCreate(&recognizer, nullptr, nullptr);
  if (r != SWIrec_SUCCESS) {
    recognizer = nullptr;
    return CHANSTORE(), Err_(6, "SWIrecRecognizerCreate failed with status %s", SwiRecResultName(r));
  }
  return true;
}

COsrVrSpeechChan::~COsrVrSpeechChan() {
  // The thread uses the recogniser and the detector, so it must have ended before either is
  // destroyed.
  StopThread();
  if (recognizer) {
    const int r = SWIrecRecognizerDestroy(recognizer);
    if (r != SWIrec_SUCCESS) CHANSTORE(), Err_(7, "SWIrecRecognizerDestroy failed with status %s", SwiRecResultName(r));
  }
  if (detector) {
    const int r = SWIepDetectorDestroy(detector);
    if (r != SWIep_RESULT_SUCCESS) CHANSTORE(), Err_(4, "SWIepDetectorDestroy failed with status %s", SwiEpResultName(r));
  }
}

// ---- the recognition thread ----

bool COsrVrSpeechChan::StartThread() {
  if (thread.joinable()) return CHANSTORE(), Err_(36, "Thread already created");
  // No lock is needed for the two flags here, as the thread that shares them does not exist yet.
  stopRequested = false;
  wakeSignalled = false;
  try {
    thread = std::thread([this] { RecognitionWorkLoop(); });
  } catch (const std::system_error&) {
    return CHANSTORE(), Err_(35, "Failed to create Recognition thread");
  }
  return true;
}

// Linux has no forced thread stop: the recogniser is stopped so that a
// running computation returns, then the thread is told to end and joined.
void COsrVrSpeechChan::StopThread() {
  if (!thread.joinable()) return;
  // The handle can be null when StartSession destroyed the old recogniser and could not create a
  // new one.
  if (recognizer) StopRecognizer();
  {
    // The flags change under the lock, so the change cannot fall between the thread's test of
    // wakeSignalled and its going to sleep, where the notification would be lost.
    std::lock_guard l(wakeLock);
    stopRequested = true;
    wakeSignalled = true;
  }
  wake.notify_one();
  thread.join();
}

void COsrVrSpeechChan::RecognitionWorkLoop() {
  OutputDebugString("COsrVrSpeechChan::RecognitionThread enter\n");
  for (;;) {
    {
      std::unique_lock l(wakeLock);
      // The flag also catches a signal given before the thread waits, and spurious wake-ups. It is
      // no counter: two signals before the thread looks lead to one recognition.
      wake.wait(l, [this] { return wakeSignalled; });
      wakeSignalled = false;
      // Stop is tested before any work, so it wins over a recognition signalled at the same time.
      if (stopRequested) break;
    }
    // Runs without wakeLock, so StartRecognition and StopThread can signal while a computation is
    // under way.
    RecognizeOnce();
  }
  OutputDebugString("COsrVrSpeechChanMgr::RecognitionThread exit\n");
}

void COsrVrSpeechChan::RecognizeOnce() {
  // If the first computation fails without setting a status, this value is the one posted at the
  // end, so the owner still gets an ending event.
  SWIrecRecognizerStatus status = SWIrec_STATUS_NO_MATCH;
  SWIrecResultType type = SWIrec_RESULT_TYPE_NONE;
  bool computed = true;
  for (;;) {
    const int r = SWIrecRecognizerCompute(recognizer, -1, &status, &type, &result);
    // When Err_ answers true, the loop goes on to look at the status in spite of the failure;
    // false ends the recognition without a result.
    if (r != SWIrec_SUCCESS &&
        !(CHANSTORE(), Err_(32, "SWIrecRecognizerCompute failed with status %s", SwiRecResultName(r)))) {
      computed = false;
      break;
    }
    // Posted at once, while the recognition still runs, so the owner can react to the speech
    // before there is a result.
    if (status == SWIrec_STATUS_SPEECH_DETECTED) Post(status);
    if (IsEnding(status)) break;
  }
  // Stopped before the final event goes out, so an owner that reacts by starting the next
  // recognition does not find the endpointer still running.
  EpStop();
  {
    std::lock_guard l(resultLock);
    // A failed computation leaves no result: the text of the recognition
    // before must not pass for this one's.
    xmlResult.clear();
    const char16_t* text = nullptr;
    const int r = computed ? SWIrecGetXMLResult(result, kResultFormat, &text) : SWIrec_SUCCESS;
    if (r != SWIrec_SUCCESS)
      CHANSTORE(), Err_(33, "SWIrecGetXMLResult failed with status %s", SwiRecResultName(r));
    else if (text)
      xmlResult = text;
  }
  // Comes after the text is stored, so the owner can fetch it on this event, and outside
  // resultLock, because XmlForParsing and XmlForClient take that lock and it is not recursive.
  Post(status);
}

void COsrVrSpeechChan::Post(int status) {
  // The installation probe has no owner and so gets no events.
  if (!owner) return;
  COsrVREvent event(status, owner->GetTechIndex());
  CDev::StaticOnTechEvent(owner, event);
}

// ---- grammars and parameters ----

bool COsrVrSpeechChan::LoadGrammar(const char* uri) {
  GrammarData g;
  if (!g.Make(uri)) return CHANSTORE(), Err_(8, "Narrow to wide string conversion failed for %s", uri);
  // The grammar goes into the current recogniser only. StartSession in mode 2 replaces that object
  // and loads nothing into the new one, so its caller has to load the grammars again.
  const int r = SWIrecGrammarLoad(recognizer, &g.data);
  if (r != SWIrec_SUCCESS) return CHANSTORE(), Err_(9, "SWIrecGrammarLoad failed with status %s", SwiRecResultName(r));
  return true;
}

bool COsrVrSpeechChan::FreeGrammar(const char* uri) {
  GrammarData g;
  if (!g.Make(uri)) return CHANSTORE(), Err_(10, "Narrow to wide string conversion failed for %s", uri);
  const int r = SWIrecGrammarFree(recognizer, &g.data);
  if (r != SWIrec_SUCCESS) return CHANSTORE(), Err_(11, "SWIrecGrammarFree failed with status %s", SwiRecResultName(r));
  return true;
}

bool COsrVrSpeechChan::ActivateGrammar(const char* uri, unsigned weight) {
  GrammarData g;
  if (!g.Make(uri)) return CHANSTORE(), Err_(12, "Narrow to wide string conversion failed for %s", uri);
  // The URI is passed twice, wide inside the descriptor and narrow as the last argument. The
  // weight goes to the engine as given, with no range check.
  const int r = SWIrecGrammarActivate(recognizer, &g.data, weight, uri);
  if (r != SWIrec_SUCCESS)
    return CHANSTORE(), Err_(13, "SWIrecGrammarActivate failed with status %s", SwiRecResultName(r));
  return true;
}

bool COsrVrSpeechChan::DeactivateGrammar(const char* uri) {
  GrammarData g;
  if (!g.Make(uri)) return CHANSTORE(), Err_(14, "Narrow to wide string conversion failed for %s", uri);
  // No handle is kept from loading or activating: the grammar is named by its URI again, so the
  // caller must give the same text.
  const int r = SWIrecGrammarDeactivate(recognizer, &g.data);
  if (r != SWIrec_SUCCESS)
    return CHANSTORE(), Err_(15, "SWIrecGrammarDeactivate failed with status %s", SwiRecResultName(r));
  return true;
}

bool COsrVrSpeechChan::SetRecParam(const char* name, const char* value) {
  std::u16string wideName, wideValue;
  if (!Wide(name, &wideName)) return CHANSTORE(), Err_(43, "Narrow to wide string conversion failed for string %s", name);
  // The message carries the parameter's name here too, not the value that was too long.
  if (!Wide(value, &wideValue))
    return CHANSTORE(), Err_(44, "Narrow to wide string conversion failed for string %s", name);
  const int r = SWIrecRecognizerSetParameter(recognizer, wideName.c_str(), wideValue.c_str());
  if (r != SWIrec_SUCCESS) return CHANSTORE(), Err_(45, "SWIrecSetParameter failed with status %s", SwiRecResultName(r));
  return true;
}

bool COsrVrSpeechChan::SetEpParam(const char* name, const char* value) {
  std::u16string wideName, wideValue;
  if (!Wide(name, &wideName)) return CHANSTORE(), Err_(40, "Narrow to wide string conversion failed for string %s", name);
  if (!Wide(value, &wideValue))
    return CHANSTORE(), Err_(41, "Narrow to wide string conversion failed for string %s", name);
  const int r = SWIepSetParameter(detector, wideName.c_str(), wideValue.c_str());
  if (r != SWIep_RESULT_SUCCESS) return CHANSTORE(), Err_(42, "SWIepSetParameter failed with status %s", SwiEpResultName(r));
  return true;
}

// The engine writes into a value buffer of 256 characters: the length it is
// told never exceeds that, whatever the caller's buffer.
namespace {
// Shared body of GetRecParam and GetEpParam, which differ only in the library call, the status
// names and the error codes handed in. It asks for the value as wide text, converts it to UTF-8
// and copies it with its terminator. For "600" it copies 4 bytes and sets needed to 4.
template <class Call>
bool GetParam(const char* name, char* buffer, int size, int* needed, int nameCode, int failCode, int backCode,
              int overflow, const char* failText, const char* (*statusName)(int), Call call) {
  std::u16string wideName;
  if (!Wide(name, &wideName))
    return CHANSTORE(), Err_(nameCode, "Narrow to wide string conversion failed for string %s", name);
  char16_t value[kParamValueChars] = {};
  // A caller's size of 64 gives 64, 1000 gives 256, and zero or a negative size gives 0.
  unsigned length = std::min<unsigned>(size > 0 ? static_cast<unsigned>(size) : 0, kParamValueChars);
  const int r = call(wideName.c_str(), value, &length);
  // On overflow the caller learns the length reported by the engine, counted in wide characters,
  // and the call still fails below.
  if (r == overflow && needed) *needed = static_cast<int>(length);
  if (r != 0) return CHANSTORE(), Err_(failCode, failText, statusName(r));
  // The length is limited again because the engine may have raised it. Going through c_str() cuts
  // the text at its first null, whether or not the length counted the terminator.
  const std::string narrow = plat::U16ToUtf8(std::u16string(value, std::min<size_t>(length, kParamValueChars)).c_str());
  // Checked on the converted text, since one wide character can take several bytes in UTF-8; the
  // terminator needs a byte as well.
  if (static_cast<int>(narrow.size()) >= size)
    return CHANSTORE(), Err_(backCode, "Narrow to wide string conversion failed");
  std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
  if (needed) *needed = static_cast<int>(narrow.size()) + 1;
  return true;
}
}  // namespace

bool COsrVrSpeechChan::GetRecParam(const char* name, char* buffer, int size, int* needed) {
  return GetParam(name, buffer, size, needed, 49, 50, 51, SWIrec_ERROR_BUFFER_OVERFLOW,
                  "SWIrecRecognizerGetParameter failed with status %s", &SwiRecResultName,
                  [this](const char16_t* n, char16_t* v, unsigned* len) {
                    return SWIrecRecognizerGetParameter(recognizer, n, v, len);
                  });
}

bool COsrVrSpeechChan::GetEpParam(const char* name, char* buffer, int size, int* needed) {
  return GetParam(name, buffer, size, needed, 46, 47, 48, SWIep_ERROR_BUFFER_OVERFLOW,
                  "SWIepGetParameter failed with status %s", &SwiEpResultName,
                  [this](const char16_t* n, char16_t* v, unsigned* len) {
                    return SWIepGetParameter(detector, n, v, len);
                  });
}

// ---- recognitions and sessions ----

bool COsrVrSpeechChan::StartRecognition() {
  // Feed drops audio while the state is one of the final ones of the recognition before, so it is
  // reset before the engines start.
  epState = SWIep_LOOKING_FOR_SPEECH;
  int r = SWIepStart(detector);
  if (r == SWIep_RESULT_SUCCESS) epStarted = true;
  else if (!(CHANSTORE(), Err_(27, "SWIepStart failed with status %s", SwiEpResultName(r)))) return false;
  r = SWIrecRecognizerStart(recognizer);
  if (r != SWIrec_SUCCESS &&
      !(CHANSTORE(), Err_(28, "SWIrecRecognizerStart failed with status %s", SwiRecResultName(r)))) {
    // The endpointer is already running at this point and is stopped again, so that the next
    // attempt can start it.
    EpStop();
    return false;
  }
  {
    // Signalled last: the thread may compute at once, and the recogniser must have been started by
    // then.
    std::lock_guard l(wakeLock);
    wakeSignalled = true;
  }
  wake.notify_one();
  return true;
}

bool COsrVrSpeechChan::StopRecognizer() {
  const int r = SWIrecRecognizerStop(recognizer);
  // Inactive is accepted because StopThread and Feed also call this when the recognition may
  // already have ended by itself.
  if (r != SWIrec_SUCCESS && r != SWIrec_ERROR_INACTIVE)
    return CHANSTORE(), Err_(30, "SWIrecRecognizerStop failed with status %s", SwiRecResultName(r));
  return true;
}

bool COsrVrSpeechChan::EpStop() {
  const int r = SWIepStop(detector);
  // Cleared whatever the library answers, so PromptDone no longer calls an endpointer that was
  // told to stop.
  epStarted = false;
  if (r != SWIep_RESULT_SUCCESS && r != SWIep_ERROR_INACTIVE)
    return CHANSTORE(), Err_(29, "SWIepStop failed with status %s", SwiEpResultName(r));
  return true;
}

bool COsrVrSpeechChan::PromptDone() {
  // A prompt can end after its recognition did; there is then nothing to tell the endpointer. The
  // flag is atomic because the recognition thread clears it.
  if (!epStarted) return true;
  const int r = SWIepPromptDone(detector);
  if (r != SWIep_RESULT_SUCCESS) return CHANSTORE(), Err_(31, "SWIepPromptDone failed with status %s", SwiEpResultName(r));
  return true;
}

bool COsrVrSpeechChan::StartSession(int techIndex) {
  epState = SWIep_LOOKING_FOR_SPEECH;
  int r = SWIepAcousticStateReset(detector);
  if (r != SWIep_RESULT_SUCCESS &&
      !(CHANSTORE(), Err_(16, "SWIepAcousticStateReset failed with status %s", SwiEpResultName(r))))
    return false;
  // Mode 1 keeps the recogniser and resets its acoustic state; mode 2, the default, replaces the
  // object. Another value is refused with error 55.
  if (sessionMode == 1) {
    r = SWIrecAcousticStateReset(recognizer);
    if (r != SWIrec_SUCCESS)
      return CHANSTORE(), Err_(17, "SWIrecAcousticStateReset failed with status %s", SwiRecResultName(r));
  } else if (sessionMode == 2) {
    // The thread computes only after a signal: the recogniser may be replaced.
    SWIrecRecognizerDestroy(recognizer);
    recognizer = nullptr;
    if (!CreateRecognizer()) return false;
  } else {
    return CHANSTORE(), Err_(55, "CONFIG not set");
  }
  const int n = ++g_sessionCounter;
  char token[64];
  // For device index 0 and the first session of the process the token is "SVNM=0_1".
  std::snprintf(token, sizeof token, "SVNM=%d_%d", techIndex, n);
  const std::u16string wideToken = plat::Utf8ToU16(token);
  // Skipping 5 characters leaves out "SVNM=", so the session is named "0_1", while the log event
  // below gets the whole token.
  r = SWIrecRecognizerSetSessionName(recognizer, wideToken.c_str() + 5, u"Velim");
  if (r != SWIrec_SUCCESS)
    return CHANSTORE(), Err_(18, "SWIrecRecognizerSetSessionName failed with status %s", SwiRecResultName(r));
  r = SWIrecLogEvent(recognizer, u"SWIclst", wideToken.c_str());
  if (r != SWIrec_SUCCESS) return CHANSTORE(), Err_(19, "SWIrecLogEvent failed with status %s", SwiRecResultName(r));
  return true;
}

bool COsrVrSpeechChan::EndSession() {
  // Ending a session only writes this log event; the recogniser, its settings and the thread stay
  // as they are.
  const int r = SWIrecLogEvent(recognizer, u"SWIclnd", u"");
  if (r != SWIrec_SUCCESS) return CHANSTORE(), Err_(20, "SWIrecLogEvent failed with status %s", SwiRecResultName(r));
  return true;
}

SWIAudioSamples COsrVrSpeechChan::Samples(void* data, unsigned length) const {
  // Owns nothing: the result points to the caller's buffer and to mediaType, which does not change
  // after construction.
  return SWIAudioSamples{data, length, mediaType.c_str(), 0};
}

bool COsrVrSpeechChan::Feed(const char* data, long length) {
  const int dropping = epState;
  // After a timeout, too much speech or the end of speech, further audio is accepted and dropped
  // until StartRecognition or StartSession resets the state.
  if (dropping == SWIep_TIMEOUT || dropping == SWIep_MAX_SPEECH || dropping == SWIep_AFTER_SPEECH) return true;
  char chunk[kMaxChunk];
  char speech[kMaxChunk];
  for (long at = 0; at < length;) {
    // A block of 10000 bytes is handled as 4000, 4000 and 2000.
    const unsigned n = static_cast<unsigned>(std::min<long>(kMaxChunk, length - at));
    std::memcpy(chunk, data + at, n);
    at += n;
    SWIAudioSamples in = Samples(chunk, n);
    SWIepState state = SWIep_LOOKING_FOR_SPEECH;
    int r = SWIepWrite(detector, &in, &state, nullptr, nullptr);
    epState = state;
    if (r != SWIep_RESULT_SUCCESS && r != SWIep_ERROR_INACTIVE &&
        !(CHANSTORE(), Err_(21, "SWIepWrite failed with status %s", SwiEpResultName(r))))
      return false;
    // No usable speech will follow, so the recogniser is stopped. That lets the computation on the
    // other thread return and end the recognition there.
    if (state == SWIep_TIMEOUT || state == SWIep_MAX_SPEECH) return StopRecognizer();
    SWIAudioSamples out = Samples(speech, 0);
    r = SWIepRead(detector, &out, &state, kMaxChunk);
    epState = state;
    if (r != SWIep_RESULT_SUCCESS && r != SWIep_ERROR_INACTIVE &&
        !(CHANSTORE(), Err_(22, "SWIepRead failed with status %s", SwiEpResultName(r))))
      return false;
    // Before speech begins nothing goes to the recogniser; the next chunk is tried.
    if (state == SWIep_LOOKING_FOR_SPEECH) continue;
    // AFTER_SPEECH is let through so that the last piece of the utterance still reaches the
    // recogniser.
    if (state != SWIep_IN_SPEECH && state != SWIep_BEGIN_SPEECH && state != SWIep_AFTER_SPEECH) return StopRecognizer();
    // The engine may not say more than it was given room for.
    out.len = std::min<unsigned>(out.len, kMaxChunk);
    if (out.len) {
      r = SWIrecAudioWrite(recognizer, &out);
      // A failed write is reported but does not end the feeding. Inactive is not even reported, as
      // the recognition may have ended on its own thread between two chunks.
      if (r != SWIrec_SUCCESS && r != SWIrec_ERROR_INACTIVE)
        CHANSTORE(), Err_(23, "SWIrecAudioWrite failed with status %s", SwiRecResultName(r));
    }
  }
  return true;
}

std::u16string COsrVrSpeechChan::XmlForParsing() {
  // The caller gets a copy made under the lock, so it can parse at leisure while a later
  // recognition replaces the text.
  std::lock_guard l(resultLock);
  return xmlResult;
}

bool COsrVrSpeechChan::XmlForClient(char* buffer, int size, int* needed) {
  std::lock_guard l(resultLock);
  // A quick estimate of two bytes per UTF-16 unit, made before converting: 100 units need a size
  // above 200. An empty result fits into a size of 1.
  const int twice = static_cast<int>(xmlResult.size()) * 2;
  if (size <= twice) {
    if (needed) *needed = twice;
    return false;
  }
  const std::string narrow = plat::U16ToUtf8(xmlResult);
  // The estimate can be too low, since a UTF-8 character may take three bytes for one unit, so the
  // real length is checked before copying.
  if (static_cast<int>(narrow.size()) >= size) return CHANSTORE(), Err_(52, "Wide to narrow string conversion failed");
  std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
  if (needed) *needed = static_cast<int>(narrow.size()) + 1;
  return true;
}
