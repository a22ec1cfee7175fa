// CLHTts: opening and closing the engine, its thread, personalities and the
// events the thread and the callbacks post.
#include "lhtts.h"

#include <cstring>
#include <new>

#include "velim/devfactory.h"
#include "velim/enum_names.h"
#include "velim/handlefactory.h"
#include "velim/routerinfo.h"
#include "velim/streammgr.h"

// A macro, because __LINE__ has to be that of the place reporting the error. It is used before Err
// in a comma expression, whose value is then the false that Err gives.
#define LHSTORE() ErrStore("LHTts", __LINE__)

namespace {

DevClassRegistration<CLHTts> lhTtsRegistration;

constexpr const char* kLoopback = "127.0.0.1";
constexpr uint16_t kInputType = 0;    // plain text
constexpr uint16_t kInputCoding = 2;  // ANSI code page

}  // namespace

// The factory is one static object shared by all callers, who get a pointer to it and must not
// delete it.
bool CLHTts::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

bool CLHTts::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleFactory<CLHTtsStreamHandle> factory;
  *out = &factory;
  return true;
}

// ---- the event ----

bool CLHTtsEvent::CopyFrom(const CLHTtsEvent& other) {
  result = other.result;
  type = other.type;
  return true;
}

// *needed gets the length of the whole name without its terminating null, even when the text is
// cut to fit. A size of 0 asks for the length alone and leaves text untouched.
bool CLHTtsEvent::Describe(char* text, int size, int* needed) const {
  // The order must follow CLHTtsEvent::Type, which starts at 1: type 6 picks kNames[5], "Media
  // play started".
  static const char* const kNames[] = {"Thread initialized", "Process complete", "Process failed",
                                       "Process failed (source)", "Process failed (destination)",
                                       "Media play started"};
  char name[128];
  if (type >= kThreadInitialized && type <= kMediaPlayStarted)
    std::snprintf(name, sizeof name, "%s", kNames[type - 1]);
  else
    std::snprintf(name, sizeof name, "Unknown type %d", type);
  *needed = static_cast<int>(std::strlen(name));
  if (size > 0) std::snprintf(text, static_cast<std::size_t>(size), "%s", name);
  return true;
}

bool CLHTtsEvent::GetParams(int* p1, int* p2, int* p3, int* p4) const {
  *p1 = type;
  *p2 = result;
  *p3 = *p4 = 0;
  return true;
}

// ---- the engine thread's queue ----

void CLHTts::MessageQueue::Post(int message) {
  std::lock_guard guard(lock);
  messages.push_back(message);
  posted.notify_one();
}

int CLHTts::MessageQueue::Take() {
  std::unique_lock guard(lock);
  // The condition is checked before waiting and after each wake-up, so a message posted earlier is
  // not missed and a spurious wake-up does not reach front() on an empty queue.
  posted.wait(guard, [this] { return !messages.empty(); });
  const int message = messages.front();
  messages.pop_front();
  return message;
}

// ---- life ----

CLHTts::CLHTts() : outputBuffer(kOutputBufferSize) { ResetMembers(); }

// Destroying a std::thread that is still joinable ends the program, so the engine thread has to be
// joined before the members go.
CLHTts::~CLHTts() { CloseEngine(); }

// Resets values but releases nothing, so the engine must be closed first: with 'open' cleared,
// CloseEngine returns at once and would leave the thread, stream, monitor and format behind.
void CLHTts::ResetMembers() {
  mode = 0;
  open = engineCreated = engineInitialised = reinitPending = false;
  mediaStarted = mediaDone = false;
  digits[0] = '\0';
  personality = 0;
  engineHandle = nullptr;
  libLocation[0] = '\0';
  g2pTotal = g2pNext = 0;
  g2pList.clear();
  voiceName.clear();
  languageName.clear();
}

bool CLHTts::Post(int type, bool result) { return CDev::StaticOnTechEvent(this, CLHTtsEvent(type, result)); }

// Builds the engine side in order: media server check, format and profile, engine server, audio
// stream, thread. Success does not yet mean idle: the new thread posts kThreadInitialized, and its
// handler sets that state. The engine instance itself is made later, by InitEngine, once a
// personality is known.
bool CLHTts::OpenEngine() {
  bool has = false;
  if (!HasDependentServer(&has) || !has) return LHSTORE(), Err(0, "CLHTts cannot locate Media Dependent Server");
  dictionaries.clear();
  initRecord = TTS_INIT{};
  initRecord.nCallbacks = 3;
  initRecord.pfnSource = &CLHTts::SourceCallback;
  initRecord.pfnDest = &CLHTts::DestinationCallback;
  initRecord.pfnEvent = &CLHTts::EventCallback;
  initRecord.szLanguage = initRecord.szVoice = initRecord.szLibLocation = "";
  initRecord.nInputType = kInputType;
  initRecord.nInputCoding = kInputCoding;
  serverRecord = TTS_SERVER{};
  serverRecord.nPort = kDefaultPort;
  audioFormat = new (std::nothrow) CDataFormat;
  if (!audioFormat) return LHSTORE(), Err(29, "Unable to create data format for LHTts");
  auto fail = [this] { return CloseEngine(), false; };
  open = true;  // from here on CloseEngine undoes what was made
  if (!ReadProfile() || !SetOutputFormat()) return fail();
  // In mode 1 the engine is a library at a location, so there is no server to create, and
  // engineCreated stays false to keep CloseEngine from removing one.
  if (mode != 1) {
    const TTSRETVAL status = TtsCreateEngine(&serverRecord);
    if (status != TTS_SUCCESS)
      return LHSTORE(), Err(1, "Couldn't create RealSpeak engine.  Error = %s", StatusText(status)), fail();
    engineCreated = true;
  }
  CStream* stream = nullptr;
  if (!CStreamMgr::OpenBufferedStream(&stream, *audioFormat, true)) return fail();
  audioStream = static_cast<CBufferedStream*>(stream);
  monitor = new (std::nothrow) CLHTtsStreamMonitor(*this);
  if (!monitor) return LHSTORE(), Err(35, "Could not allocate memory"), fail();
  if (!audioStream->SetMonitor(monitor) || !audioStream->SetBufferSize(kBufferSize)) return fail();
  try {
    // Started last, when the stream and its monitor are complete, so a failure in an earlier step
    // has no running thread to end.
    thread = std::thread(&CLHTts::EngineThread, this);
  } catch (const std::system_error&) {
    return LHSTORE(), Err(2, "Could not create LHTts thread"), fail();
  }
  return true;
}

// The device's own library location wins over the technology's, and an empty one counts as not
// set. A location selects mode 1 and the server settings are not read; without one
// ReadServerParams chooses mode 2 or 3. Runs before SetOutputFormat, which needs the format read
// here.
bool CLHTts::ReadProfile() {
  int needed = 0;
  if (!GetDevStr(REGID_LHTtsLibLocation, libLocation, sizeof libLocation, &needed) || !*libLocation)
    if (!GetTechStr(REGID_LHTtsLibLocation, libLocation, sizeof libLocation, &needed)) libLocation[0] = '\0';
  if (*libLocation) {
    mode = 1;
    // The record keeps a pointer to the member buffer, so libLocation must not change while the
    // record is in use.
    initRecord.szLibLocation = libLocation;
  } else {
    ReadServerParams();
  }
  return ReadAudioFormat();
}

void CLHTts::ReadServerParams() {
  int needed = 0;
  if (!GetDevStr(REGID_LHTtsService, serverRecord.szService, sizeof serverRecord.szService, &needed) ||
      !*serverRecord.szService)
    if (!GetTechStr(REGID_LHTtsService, serverRecord.szService, sizeof serverRecord.szService, &needed))
      serverRecord.szService[0] = '\0';
  if (!GetDevStr(REGID_LHTtsIPAddress, serverRecord.szAddress, sizeof serverRecord.szAddress, &needed) ||
      !*serverRecord.szAddress)
    if (!GetTechStr(REGID_LHTtsIPAddress, serverRecord.szAddress, sizeof serverRecord.szAddress, &needed))
      serverRecord.szAddress[0] = '\0';
  if (!*serverRecord.szAddress) std::snprintf(serverRecord.szAddress, sizeof serverRecord.szAddress, "%s", kLoopback);
  // Mode 2 is a server on this machine, mode 3 one elsewhere. The addresses are compared as text,
  // so "localhost" gives mode 3.
  mode = std::strcmp(serverRecord.szAddress, kLoopback) == 0 ? 2 : 3;
  int port = 0;
  // A port below 1 counts as not set: a device value of 0 falls through to the technology's value,
  // and if that is no better the default from OpenEngine stays.
  if (GetDevInt(REGID_LHTtsPort, &port) && port >= 1)
    serverRecord.nPort = port;
  else if (GetTechInt(REGID_LHTtsPort, &port) && port >= 1)
    serverRecord.nPort = port;
}

// A value that is missing or 0 is replaced on its own, without regard to the others. With nothing
// set the format is mu-law, 8000 samples per second, 8 bits, one channel.
bool CLHTts::ReadAudioFormat() {
  int coding = 0, rate = 0, bits = 0, channels = 0;
  if (!GetDevInt(REGID_AudioFormatCoding, &coding)) coding = 0;
  if (!GetDevInt(REGID_AudioFormatSamplesPerSecond, &rate)) rate = 0;
  if (!GetDevInt(REGID_AudioFormatBitsPerSample, &bits)) bits = 0;
  if (!GetDevInt(REGID_AudioFormatChannelCount, &channels)) channels = 0;
  return audioFormat->Set(coding ? static_cast<CODING>(coding) : CODING_Mulaw, rate ? rate : 8000, bits ? bits : 8,
                          channels ? channels : 1);
}

bool CLHTts::SetOutputFormat() {
  const CODING coding = audioFormat->GetCoding();
  const int bits = audioFormat->GetBitsPerSample();
  if (coding == CODING_Linear && bits == 16)
    initRecord.nOutputType = TTS_LINEAR_16BIT;
  else if (coding == CODING_Mulaw && bits == 8)
    initRecord.nOutputType = TTS_MULAW_8BIT;
  else if (coding == CODING_Alaw && bits == 8)
    initRecord.nOutputType = TTS_ALAW_8BIT;
  else
    return LHSTORE(), Err(30, "Unsupported LHTTS audio format/sample size: %s, %d bits", CodingToStr(coding), bits);
  const int rate = audioFormat->GetSamplesPerSecond();
  // The rate is matched to the nearest engine frequency by bands: 8000, 11025 and 22050 fall into
  // the three. Rates between the bands are refused, such as 16000, which lies above 12500 and
  // below 20551.
  if (rate >= 6501 && rate <= 9500)
    initRecord.nFrequency = TTS_FREQ_8KHZ;
  else if (rate >= 9501 && rate <= 12500)
    initRecord.nFrequency = TTS_FREQ_11KHZ;
  else if (rate >= 20551 && rate <= 23550)
    initRecord.nFrequency = TTS_FREQ_22KHZ;
  else
    return LHSTORE(), Err(31, "Unsupported LHTTS sample rate: %d samples/sec", rate);
  return true;
}

// Stops the engine and tells the thread to quit. Linux cannot stop a thread
// from outside: the engine stop makes a running synthesis return and the
// thread ends by itself, which is waited for.
bool CLHTts::StopThread() {
  // Covers an opening that failed before the thread was started as well as a thread already
  // joined.
  if (!thread.joinable()) return true;
  if (engineHandle) TtsStop(engineHandle);
  queue.Post(kQuit);
  thread.join();
  return true;
}

// Undoes OpenEngine from whatever point it reached: each step checks for its own resource, and a
// second call finds 'open' false and does nothing. A failing step makes the result false but does
// not keep the later ones from running.
bool CLHTts::CloseEngine() {
  if (!open) return true;
  bool ok = true;
  if (audioStream) {
    audioStream->SetEndOfStream();
    audioStream->ClearBuffer();
  }
  // The thread first: no synthesis runs while the engine goes.
  ok = StopThread() && ok;
  // The call stands before '&& ok' so that it runs even after an earlier failure. The instance
  // goes before the engine server it was initialised with.
  if (engineInitialised) ok = UninitEngine() && ok;
  if (engineCreated) {
    const TTSRETVAL status = TtsRemoveEngine(&serverRecord);
    if (status != TTS_SUCCESS)
      ok = (LHSTORE(), Err(36, "TtsRemoveEngine() failed, return code=%ld", static_cast<long>(status)));
    engineCreated = false;
  }
  if (audioStream) {
    // The stream must let go of the monitor before the monitor is deleted below.
    audioStream->SetMonitor(nullptr);
    CStreamMgr::Close(audioStream);
    audioStream = nullptr;
  }
  delete monitor;
  monitor = nullptr;
  delete audioFormat;
  audioFormat = nullptr;
  open = false;
  return ok;
}

// Runs on the engine thread and handles one message at a time. TtsProcess holds it for the whole
// synthesis, so kQuit is seen after the synthesis returns. Results go out as events, and
// DoEventNotify acts on them.
void CLHTts::EngineThread() {
  Post(CLHTtsEvent::kThreadInitialized, true);
  for (;;) {
    const int message = queue.Take();
    if (message == kQuit) break;
    if (message != kSpeak) {
      LHSTORE(), Err_(4, "Unrecognized message = %ld", static_cast<long>(message));
      continue;
    }
    const TTSRETVAL status = TtsProcess(engineHandle);
    // A synthesis cut short by a reset posts no result; ResetEngine brings the device back by way
    // of a new thread.
    if (GetState() == DEVSTATE_Resetting) continue;
    // Once the play is done, an engine status other than success no longer makes the speak a
    // failure.
    if (mediaDone || status == TTS_SUCCESS)
      Post(CLHTtsEvent::kProcessComplete, true);
    else
      Post(CLHTtsEvent::kProcessFailed, false);
  }
}

bool CLHTts::DoClose() {
  UninitEngine();
  CloseEngine();
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool CLHTts::DoAvailable() {
  ResetMembers();
  return OpenEngine();
}

bool CLHTts::DoUnavailable() {
  CloseEngine();
  g2pList.clear();
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}

bool CLHTts::DoReset() {
  if (engineHandle) TtsStop(engineHandle);
  return ResetEngine();
}

// The new thread's first event initialises the engine again.
bool CLHTts::ResetEngine() {
  // Must be noted before UninitEngine, which clears engineInitialised. The personality number
  // outlives the reset, as ResetMembers is not called, so OnThreadInitialized can load the same
  // voice again.
  reinitPending = engineInitialised;
  UninitEngine();
  CloseEngine();
  return OpenEngine();
}

bool CLHTts::DoListen(TECHTYPE tech, int index) {
  return LHSTORE(), Err(9, "CLHTts::DoListen(%s, %d) is not supported", StripPrefix(TechTypeToStr(tech)), index);
}

bool CLHTts::DoUnlisten() { return LHSTORE(), Err(10, "CLHTts::DoUnlisten() is not supported"); }

// ---- personalities ----

bool CLHTts::DoSetPersonality(int n) {
  // Voice and language are fixed when the instance is initialised, so another personality needs a
  // new instance.
  if (engineInitialised && !UninitEngine()) return false;
  personality = n;
  const bool ok = InitEngine(n);
  // SetState is called for a failed initialisation too, with ok false, so the command ends either
  // way; the trailing '&& ok' passes the failure on to the caller.
  return SetState(DEVSTATE_Idle, ok, __FILE__, __LINE__) && ok;
}

// An index of 9999 stands for the name beside it.
bool CLHTts::InitEngine(int n) {
  int voice = 0, language = 0;
  char name[256] = {};
  int needed = 0;
  if (!GetTechSubInt(REGID_Personalities, n, REGID_LHTtsVoiceIndex, &voice)) return false;
  if (voice == TTS_USE_NAME) {
    if (!GetTechSubStr(REGID_Personalities, n, REGID_LHTtsVoiceString, name, sizeof name, &needed)) return false;
    voiceName = name;
  }
  if (!GetTechSubInt(REGID_Personalities, n, REGID_LHTtsLanguageIndex, &language)) return false;
  if (language == TTS_USE_NAME) {
    if (!GetTechSubStr(REGID_Personalities, n, REGID_LHTtsLanguageString, name, sizeof name, &needed)) return false;
    languageName = name;
  }
  initRecord.nLanguage = static_cast<uint16_t>(language);
  // The record points into the member strings, so they must keep their contents while it is in
  // use. When an index is given in place of a name, its string is empty, as UninitEngine and a
  // failed initialisation clear both.
  initRecord.szLanguage = languageName.c_str();
  initRecord.nVoice = static_cast<uint16_t>(voice);
  initRecord.szVoice = voiceName.c_str();
  const TTSRETVAL status = TtsInitialize(&engineHandle, mode == 1 ? nullptr : &serverRecord, &initRecord, this);
  if (status != TTS_SUCCESS) {
    voiceName.clear();
    languageName.clear();
    return LHSTORE(), Err(17, "Couldn't Initialize RealSpeak engine. RetVal=%s\n", StatusText(status));
  }
  engineInitialised = true;
  return true;
}

// Without an initialised instance this succeeds and does nothing, so callers need not check. The
// flag is cleared first: if the engine reports an error, a later call does not uninitialise a
// second time.
bool CLHTts::UninitEngine() {
  if (!engineInitialised) return true;
  engineInitialised = false;
  voiceName.clear();
  languageName.clear();
  bool ok = true;
  for (const auto& [path, handle] : dictionaries) {
    const TTSRETVAL status = TtsUnloadUsrDict(handle);
    // Noted in the result, but the remaining dictionaries and the instance are still released.
    if (status != TTS_SUCCESS) ok = (LHSTORE(), Err(37, "TtsUnloadUsrDict() failed. RetVal=%s", StatusText(status)));
  }
  const TTSRETVAL status = TtsUninitialize(engineHandle);
  engineHandle = nullptr;
  if (status != TTS_SUCCESS)
    return LHSTORE(), Err(18, "Couldn't uninitialize RealSpeakEngine. RetVal=%s", StatusText(status));
  return ok;
}

// ---- events ----

bool CLHTts::DoEventNotify(const CEvent& event) {
  const auto* e = dynamic_cast<const CLHTtsEvent*>(&event);
  // The cast gives null for an event of another class. The range check keeps unknown types out of
  // the default branch below, which then stands for the three failure types, 3 to 5.
  if (!e || e->type < CLHTtsEvent::kThreadInitialized || e->type > CLHTtsEvent::kMediaPlayStarted)
    return LHSTORE(), Err(7, "Unknown Event type");
  switch (e->type) {
    case CLHTtsEvent::kThreadInitialized: return OnThreadInitialized();
    case CLHTtsEvent::kProcessComplete: return OnProcessComplete();
    case CLHTtsEvent::kMediaPlayStarted: return StartPlay();
    default:
      LHSTORE(), Err(5, "TtsProcess() failed.");
      return SetState(DEVSTATE_Idle, false, __FILE__, __LINE__);
  }
}

bool CLHTts::StartPlay() {
  // Notes how much audio had been written when the play began, for BufferedAtPlayStart; -1 means
  // that the count could not be had.
  if (!audioStream->GetTotalWrittenCount(&playStartWritten)) playStartWritten = -1;
  return MediaPlay(*audioStream, digits);
}

long CLHTts::AudioWritten() {
  long written = 0;
  return audioStream && audioStream->GetTotalWrittenCount(&written) ? written : 0;
}

bool CLHTts::OnThreadInitialized() {
  // Set by ResetEngine when an instance existed. After a first opening it is false, and the device
  // becomes idle without a voice until DoSetPersonality is called.
  if (reinitPending) {
    reinitPending = false;
    InitEngine(personality);
  }
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// The synthesis has ended: what is buffered still plays, then the speak ends.
bool CLHTts::OnProcessComplete() {
  if (!audioStream) return LHSTORE(), Err(8, "m_pStream is NULL");
  // The device may have moved on since the event was posted: an abort or a reset is completed
  // here, and when the device is idle or unavailable there is no speak left to end.
  switch (GetState()) {
    case DEVSTATE_Aborting: return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
    case DEVSTATE_Resetting: return ResetEngine();
    case DEVSTATE_Idle:
    case DEVSTATE_Unavailable: return true;
    default: break;
  }
  if (mediaDone) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  long buffered = 0;
  // Marking the end tells the player that nothing follows what is buffered. The size is taken
  // first, since it decides below whether there is anything to play.
  if (!audioStream->GetBufferDataSize(&buffered) || !audioStream->SetEndOfStream()) return false;
  // The play is already running and has yet to drain the buffer, so the speak must not end here.
  if (mediaStarted) return true;
  // A short text ends before the play threshold of 131072 bytes is reached, so its play starts
  // here. At 8000 bytes per second the threshold is about 16 seconds; a 5-second sentence has
  // 40000 bytes. With no audio at all the speak ends at once.
  if (buffered > 0) {
    mediaStarted = true;
    return StartPlay();
  }
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}
