// CSPVR: opening, sessions, the recognition hooks and the events of the
// engine and the detector.
#include "spvr.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "velim/dataformat.h"
#include "velim/devfactory.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"
#include "velim/routerinfo.h"
#include "velim/streammgr.h"

// Used as the left side of a comma expression, so the source tag and line are recorded before Err
// or ApiErr runs, and the function returns the value of the last operand.
#define VRSTORE() ErrStore("SPVr", __LINE__)

namespace {

DevClassRegistration<CSPVR> spVrRegistration;

constexpr int kFirstSessionDelaySeconds = 3;
// Indexed by recognition kind: kind 0 reports 46, kind 9 reports 55 and a grammar, kind 10,
// reports 57. Code 56 is left out because DoPlayAndRecogUser reports it. A new kind below
// kGrammarKind needs an entry here.
constexpr int kActivateCodes[CSPVR::kGrammarKind + 1] = {46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 57};

// The steady clock keeps a change of the system time from stretching or cutting the wait in
// DoStartSession.
long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* EventText(int type) {
  switch (type) {
    case 0: return "Speech recognition complete";
    case 1: return "DS_SP_INTERMEDIATE";
    case 2: return "DS_SP_NOTHING_UNDERSTOOD";
    case 3: return "DS_SP_TOO_LONG";
    case 4: case 6: return "Speech recognition stopped";
    case 5: return "Speech engine closed";
    case 8: return "DS_SP_ENROLLMENT_INTERMEDIATE";
    case 9: return "DS_SP_ENROLLMENT_FINAL";
    case 10: return "DS_SP_ENROLLMENT_INTERNAL_ERROR";
    case 11: return "Speech recognition path found";
    case 256: return "Speech engine connection lost";
    case 1001: return "VAD Result too long";
    case 1002: return "VAD Result End Of Sentence";
    case 1003: return "VAD Result Nothing Recorded";
    default: return "Unknown event";
  }
}

}  // namespace

bool CSPVREvent::Describe(char* text, int size, int* needed) const {
  char line[128];
  std::snprintf(line, sizeof line, "Event SPVR[%d] %d %s", TechIndex, Type, EventText(Type));
  // Without a buffer only the size is reported: 128 is the length of the local line, which
  // snprintf never exceeds.
  if (size <= 0 || !text) return *needed = 128, true;
  OvCopyString(line, text, size, needed);
  return true;
}

bool CSPVREvent::CopyFrom(const CSPVREvent& other) {
  Data = other.Data;
  Type = other.Type;
  TechIndex = other.TechIndex;
  return true;
}

bool CSPVR::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

CSPVR::CSPVR() { ResetMembers(); }

CSPVR::~CSPVR() {
  // Set before the teardown so that EventCallBack drops whatever the engine still sends while its
  // handles are being closed, instead of passing events to an object that is going away.
  destroying = true;
  Teardown(false);
}

// Overwrites the handles without releasing them, so it may run only on a new object or after
// Teardown has given them back.
void CSPVR::ResetMembers() {
  destroying = false;
  stopsToIgnore = 0;
  engine = session = recognition = resourceSet = 0;
  systemDir[0] = parameterFile[0] = audioFilename[0] = dialogicName[0] = '\0';
  FreeResult();
  kind = 0;
  std::memset(resource, 0, sizeof resource);
  std::memset(attribute, 0, sizeof attribute);
  minLength = maxLength = -1;
  audioSave = localWordsAdded = promptPlaying = learning = false;
  streaming = false;
  haltPromptOnUtterance = true;
  voiceHandle = -1;
  std::memset(texts, 0, sizeof texts);
  ktv.clear();
}

void CSPVR::FreeResult() { result.clear(); }

bool CSPVR::DoOpen() {
  // Every failure after this point leaves through here. Teardown tests each handle before
  // releasing it, so it copes with an open that stopped halfway.
  auto fail = [this] { return Teardown(false), false; };
  if (!ReadTechProfile() || !AttachProxyMedia()) return fail();
  if (!AcquireDetector()) return fail();
  // The comparison ignores case, and any value other than alaw gives mu-law.
  const bool alaw = strcasecmp(audioFormat, "alaw") == 0;
  format = new (std::nothrow) CDataFormat(alaw ? CODING_Alaw : CODING_Mulaw, 8000, 8, 1);
  if (!format) return VRSTORE(), Err(139, "Unable ot create CDataFormat"), fail();
  // The same flag picks the detector's coding, so it agrees with the format created above. The
  // device's address travels in the last field, as an integer.
  DS_VADQ_CHANNEL_SETTINGS settings{sizeof settings, alaw ? DS_VADQ_ALAW : DS_VADQ_MULAW, 16384, 500, 8000, 500, 1536,
                                    reinterpret_cast<uintptr_t>(this)};
  // The device index serves as the channel number, which keeps devices apart on the one detector
  // they share.
  if (DS_VADQ_open(SharedDetector(), static_cast<uint32_t>(GetTechIndex()), &detectorChannel, &CSPVR::VadCallback,
                   &settings) != DS_VADQ_OK)
    return VRSTORE(), ApiErr(105), fail();
  // The handle is zeroed before the failure path runs, so Teardown does not destroy an engine that
  // was never created.
  if (DS_SP_create(&engine, systemDir, parameterFile) != DS_SP_OK) return engine = 0, VRSTORE(), ApiErr(93), fail();
  // DoStartSession measures the engine's age from here.
  engineCreated = NowSeconds();
  if (!CStreamMgr::OpenBufferedStream(&recordStream, *format, false) || !recordStream->SetBufferSize(kRecordBuffer))
    return fail();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// Everything the open acquired; 'unavailable' keeps the buffer and format.
void CSPVR::Teardown(bool unavailable) {
  streaming = false;
  if (voiceHandle != -1) {
    if (unavailable && recognition) DS_SP_stop(recognition);
    // The channel is stopped while its handle is still registered; only then are the registration
    // and the voice channel given up.
    ec_stopch(voiceHandle, 3, 0);
    UnregisterChDev(voiceHandle);
    ReleaseVoice();
  }
  CloseSaveFile();
  if (!unavailable) {
    if (recordStream) CStreamMgr::Close(recordStream);
    recordStream = nullptr;
    delete format;
    format = nullptr;
  }
  // Released from the inside out: the reserved resources before the session, and the session
  // before the engine that opened it. The detector channel closes before ReleaseDetector, because
  // the last user destroys the detector beneath it.
  if (resourceSet) DS_SP_releaseResources(resourceSet);
  if (session) DS_SP_close(session);
  if (engine) DS_SP_destroy(engine);
  if (detectorChannel) DS_VADQ_close(detectorChannel);
  // Zeroed handles let a second Teardown, such as the destructor's after DoClose, skip these
  // releases.
  resourceSet = recognition = session = engine = detectorChannel = 0;
  ReleaseDetector();
  FreeResult();
}

bool CSPVR::DoClose() {
  Teardown(false);
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool CSPVR::DoUnavailable() {
  Teardown(true);
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}

bool CSPVR::DoAvailable() {
  ResetMembers();
  return DoOpen();
}

bool CSPVR::DoReset() {
  // With a session open the outcome is that of StopStreaming and no state is set here; without one
  // the device goes straight to Idle.
  if (session) return StopStreaming();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSPVR::DoAbort() { return DoReset(); }

bool CSPVR::DoListen(TECHTYPE tech, int index) {
  return VRSTORE(), Err(33, "CSPVR::DoListen(%s, %d) is not supported", StripPrefix(TechTypeToStr(tech)), index);
}

bool CSPVR::DoUnlisten() { return VRSTORE(), Err(34, "CSPVR::DoUnlisten() is not supported"); }

// ---- sessions ----

bool CSPVR::DoStartSession() {
  // Holds the first session back until the engine is three seconds old, blocking the calling
  // thread: an engine created 1 second ago means a sleep of 2, and one of 3 seconds or more means
  // none.
  const long long since = NowSeconds() - engineCreated;
  if (since < kFirstSessionDelaySeconds)
    std::this_thread::sleep_for(std::chrono::seconds(kFirstSessionDelaySeconds - since));
  // Device indexes start at 0 and the engine is given index plus one. A failed open zeroes the
  // session so that nothing tries to close it later.
  if (DS_SP_open(engine, GetTechIndex() + 1, &session) != DS_SP_OK) return session = 0, VRSTORE(), ApiErr(2);
  if (DS_SP_registerOnEvent(session, &CSPVR::EventCallBack, reinterpret_cast<uintptr_t>(this)) != DS_SP_OK)
    return VRSTORE(), ApiErr(95);
  // These pointers borrow the strings in reserveNames, which must not change until the request has
  // returned.
  std::vector<const char*> names;
  for (const std::string& n : reserveNames) names.push_back(n.c_str());
  int index = GetTechIndex() + 1;
  // Passed in holding the session and read back afterwards as the handle of the reserved set.
  uint32_t reserved = session;
  if (DS_SP_requestResources(engine, names.data(), static_cast<uint32_t>(names.size()), &index, &reserved) != DS_SP_OK)
    return VRSTORE(), ApiErr(138);
  // The resources stay reserved under their own handle; the recognitions run on the session.
  resourceSet = reserved;
  recognition = session;
  if (DS_VADQ_reset(detectorChannel) != DS_VADQ_OK) return VRSTORE(), ApiErr(116);
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSPVR::DoEndSession() {
  // The spotted words have to go while the session and the recognition handle are still valid. If
  // that fails, the session stays open.
  if (localWordsAdded && !DoDisableWordSpotting()) return false;
  if (resourceSet) DS_SP_releaseResources(resourceSet);
  resourceSet = recognition = 0;
  if (session) {
    DS_SP_destroyDynamicResources(session);
    // The handle is dropped even when the close fails, so the error is reported once and no later
    // teardown closes it again.
    if (DS_SP_close(session) != DS_SP_OK) return session = 0, VRSTORE(), ApiErr(96);
  }
  session = 0;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// ---- recognitions ----

bool CSPVR::Recognise(int k, int least, int most, const char* termDigits) {
  kind = k;
  // A refused activation leaves nothing to undo, so it returns directly; once accepted, a failed
  // start has to go through StartActivated.
  if (DS_SP_activateResource(recognition, resource[k]) != DS_SP_OK)
    return VRSTORE(), Err(kActivateCodes[k], "Could not activate resource %s", resource[k]);
  minLength = least;
  maxLength = most;
  return StartActivated(termDigits);
}

bool CSPVR::DoPlayAndRecogGrammar(const char* grammar, const char* termDigits) {
  minLength = maxLength = -1;
  // Learning ignores the grammar and activates no resource, so it calls StartRecognition directly:
  // a failed start has no activation to stop.
  if (learning) {
    kind = kLearning;
    return StartRecognition(termDigits);
  }
  kind = kGrammarKind;
  if (DS_SP_activateResource(recognition, grammar ? grammar : "") != DS_SP_OK)
    return VRSTORE(), Err(kActivateCodes[kGrammarKind], "Could not activate resource %s", grammar ? grammar : "");
  return StartActivated(termDigits);
}

// A recognition the engine was told of but that could not start is stopped
// there too: left active, it would refuse every later activation. The
// start's own error is the one reported, and the stop event the engine
// sends later must not end the next recognition.
bool CSPVR::StartActivated(const char* termDigits) {
  if (StartRecognition(termDigits)) return true;
  // Counted only when the engine accepts the stop. Counting a refused one would swallow the stop
  // event of a later recognition.
  if (DS_SP_stop(recognition) == DS_SP_OK) ++stopsToIgnore;
  return false;
}

bool CSPVR::DoPlayAndRecogUser(const char*, const char*) {
  return VRSTORE(), Err(56, "CSPVR::DoPlayAndRecogUser() is not supported");
}

bool CSPVR::DoRecogForm(const char*) { return VRSTORE(), Err(58, "CSPVR::DoRecogForm() is not supported"); }

bool CSPVR::DoGetFieldValue(const char*, char*, int, int*) {
  return VRSTORE(), Err(75, "CSPVR::DoGetFieldValue is not supported");
}

// ---- engine events ----

int32_t CSPVR::EventCallBack(uint32_t, uint32_t data, int32_t type, uintptr_t user) {
  // The user value is the device address given at registration. The engine gets 0 when the event
  // was taken, or dropped during destruction, and 1 on failure.
  auto* dev = reinterpret_cast<CSPVR*>(user);
  if (!dev) return ErrStore("SPVr", __LINE__), Err_(76, "CSPVR::EventCallBack, pDev == NULL"), 1;
  if (dev->destroying) return 0;
  CSPVREvent event(static_cast<int>(data), type, dev->GetTechIndex());
  return CDev::StaticOnTechEvent(dev, event) ? 0 : 1;
}

bool CSPVR::DoEventNotify(const CEvent& event) {
  const auto* e = dynamic_cast<const CSPVREvent*>(&event);
  if (!e) return VRSTORE(), Err(19, "Unknown event type");
  return OnSPVREvent(*e);
}

bool CSPVR::OnSPVREvent(const CSPVREvent& e) {
  switch (e.Type) {
    case DS_SP_RESULT_FINAL:
      // The result is copied before the state turns Idle, so whoever reacts to Idle finds it ready
      // to read.
      if (!OnResult(static_cast<uint32_t>(e.Data))) return false;
      learning = false;
      SetIdleCspParams();
      return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
    case DS_SP_STOPPED:
    case 6:
      // Uses up one stop counted by StartActivated: the count goes from 1 to 0 and neither state
      // nor result changes. Any other stop ends the recognition as if nothing had been understood.
      if (stopsToIgnore > 0) return --stopsToIgnore, true;
      [[fallthrough]];
    case DS_SP_NOTHING_UNDERSTOOD:
      FreeResult();
      SetIdleCspParams();
      return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
    case DS_SP_CLOSED:
      FreeResult();
      return true;
    case 1001:
      CloseSaveFile();
      StopStreaming();
      if (DS_VADQ_stop(detectorChannel) != DS_VADQ_OK) return VRSTORE(), Err(107, "Cannot stop SpeechDetector VAD");
      return true;
    // Streaming and the board's channel stop before the recogniser is told that the sentence is
    // over. Idle is not set here: it follows with the engine's final result, or with its stopped
    // or nothing-understood event.
    case 1002:
      CloseSaveFile();
      streaming = false;
      StopCsp(108);
      SetIdleCspParams();
      if (DS_SP_putEndOfSentence(recognition) != DS_SP_OK) return VRSTORE(), Err(29, "Could not signal end of sentence");
      if (DS_VADQ_stop(detectorChannel) != DS_VADQ_OK) return VRSTORE(), Err(109, "Cannot stop SpeechDetector VAD");
      return true;
    // With nothing recorded no end of sentence is sent, so the device clears the result and turns
    // Idle by itself.
    case 1003:
      CloseSaveFile();
      streaming = false;
      StopCsp(112);
      SetIdleCspParams();
      if (DS_VADQ_stop(detectorChannel) != DS_VADQ_OK) return VRSTORE(), Err(113, "Cannot stop SpeechDetector VAD");
      FreeResult();
      return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
    default:
      return VRSTORE(), Err(25, "Unexpected event type=%ld\n", static_cast<long>(e.Type));
  }
}

bool CSPVR::OnResult(uint32_t handle) {
  uint32_t size = 0;
  if (DS_SP_retrieveResultBufferSize(handle, &size) != DS_SP_OK)
    return VRSTORE(), Err(20, "Could not get result buffer size");
  // Cleared before the size test, so an empty result does not leave the previous caller's answer
  // readable.
  FreeResult();
  if (size == 0) return true;
  try {
    result.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return VRSTORE(), Err(21, "Out of memory allocating result buffer");
  }
  if (DS_SP_retrieveResult(handle, result.data(), size) != DS_SP_OK) {
    FreeResult();
    return VRSTORE(), Err(22, "Could not retrieve result");
  }
  // The bytes are already copied, so a failure here is recorded but the result still stands.
  if (DS_SP_destroyResult(handle) != DS_SP_OK) VRSTORE(), Err(23, "Could not destroy result");
  TrimResults();
  return true;
}

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE
