// CSapi5VR: opening, closing, the course of a recognition and its events.
#include "sapi5vr.h"

#include <cstring>

#include "platform/process.h"
#include "platform/text.h"

#include "com/classreg.h"
#include "sapi5vrinputstream.h"
#include "sharedboard.h"
#include "srlevent.h"
#include "velim/devfactory.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"
#include "velim/routerinfo.h"
#include "velim/streammgr.h"

// Runs a SAPI recogniser in process on the audio of a telephone voice channel. Opening builds the
// recogniser, attaches the channel and connects the two through an input stream. For each
// recognition the message for the first audio builds a new context and grammar and activates the
// recogniser last. After that, recogniser events, channel events and the silence timer compete to
// end it, and each of these endings stops the streaming and returns the device to Idle. The flags
// streaming, promptPlaying, speechStarted and inputRunning are shared among all these handlers.
#define VRSTORE() ErrStore("Sapi5VR", __LINE__)

namespace {

DevClassRegistration<CSapi5VR> sapi5VRRegistration;

constexpr unsigned char kSilenceTimer = 0;
constexpr unsigned char kFirstAudioMsg = 0;
constexpr long kRecordBufferSize = 65536;
// AttachChannel() passes the number of entries as a literal 3, so the two have to change together.
constexpr int kSapi5SrlTypes[] = {TDX_CST, TDX_PLAY, TDX_RECORD};
constexpr unsigned kSapi5EventMask = 0xD9;  // digits, silence and loop current changes

// The three events a recognition waits for, as event and queued interest.
constexpr ULONGLONG kInterest = SPFEI(SPEI_PHRASE_START) | SPFEI(SPEI_RECOGNITION) | SPFEI(SPEI_FALSE_RECOGNITION);
// SPFEI() sets the bit of the event plus the fixed bits 30 and 33. Events 37, 38 and 43 therefore
// give 0x20 + 0x40 + 0x800 + 0x2 = 0x862 in the upper half and 0x40000000 in the lower.
static_assert(kInterest == 0x0000086240000000ULL);

void Sapi5OnSrlEvent(void* user, const CSrlEvent& event) { CDev::StaticOnTechEvent(static_cast<CDev*>(user), event); }

// Null pointers are skipped and released ones become null, so the release functions can run after
// a partial open or twice in a row.
template <class T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

bool CSapi5VR::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  // One factory for the whole class, created on the first call; callers get a pointer to it and
  // must not delete it.
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

bool CSapi5VR::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

// A failed CoInitialize() is reported but does not stop the construction; the flag makes sure that
// the destructor only undoes what succeeded.
CSapi5VR::CSapi5VR() {
  ResetMembers();
  if (FAILED(CoInitialize(nullptr))) VRSTORE(), Err(1, "Cannot CoInitialize()");
  else coInitialized = true;
}

CSapi5VR::~CSapi5VR() {
  // Streaming is tied to the channel, so it is stopped while the channel is still attached. The
  // COM objects are released next, before CoUninitialize().
  if (channel != -1) StopStreaming();
  ReleaseAll();
  CloseSaveFile();
  if (coInitialized) CoUninitialize();
}

// Sets plain values only and leaves the interface and stream pointers alone. It releases nothing,
// so whatever they hold must be handled separately.
void CSapi5VR::ResetMembers() {
  kind = 0;
  minLength = maxLength = -1;
  // -1 means that no channel is attached; ReleaseAll() and the destructor test for it.
  channel = -1;
  std::memset(grammarFiles, 0, sizeof grammarFiles);
  uioSaved = false;
  saveAudio = false;
  // Device index 3 gives Sapi5VR3.vox.
  std::snprintf(saveFileName, sizeof saveFileName, "Sapi5VR%d.vox", GetTechIndex());
  result[0] = '\0';
  score = 0;
  streaming = promptPlaying = inputRunning = firstData = false;
  postPromptSilenceMs = 5000;
  responseSpeed = 150;
  complexResponseSpeed = 3000;
  termDigits[0] = '\0';
  speechStarted = halfDuplex = false;
  recordBeep = true;
  dialogicName[0] = '\0';
}

// Context, its grammar disabled, its events with the device as callback
// parameter; 'base' is the first error code of the series (6 at open, 51 on
// the first audio), the texts are the same.
bool CSapi5VR::CreateRecognition(int base) {
  // The error numbers count up from base: a grammar that cannot be created is 8 at open and 53 on
  // the first audio.
  if (FAILED(recognizer->CreateRecoContext(&context)))
    return VRSTORE(), Err(base, "Cannot create SpRecoContext");
  if (!context) return VRSTORE(), Err(base + 1, "Received NULL instance of ISpRecoContext");
  if (FAILED(context->CreateGrammar(reinterpret_cast<ULONGLONG>(this), &grammar)))
    return VRSTORE(), Err(base + 2, "Cannot create SpRecoGrammar");
  if (!grammar) return VRSTORE(), Err(base + 3, "Received NULL instance of ISpRecoGrammar");
  // The grammar stays disabled until OnTechMsg() has loaded its file and activated the rules.
  if (FAILED(grammar->SetGrammarState(SPGS_DISABLED))) return VRSTORE(), Err(base + 4, "Cannot disable grammar");
  if (FAILED(context->QueryInterface(IID_ISpEventSource, reinterpret_cast<void**>(&eventSource))) || !eventSource)
    return VRSTORE(), Err(base + 5, "Could not create instance of CLSID_SpRecoContext, IID_ISpEventSource");
  // The device pointer travels as the LPARAM, from which NotifyCallback() gets the object back.
  if (FAILED(eventSource->SetNotifyCallbackFunction(&CSapi5VR::NotifyCallback, 0, reinterpret_cast<LPARAM>(this))))
    return VRSTORE(), Err(base + 6, "Could not set notification callback");
  if (FAILED(eventSource->SetInterest(kInterest, kInterest)))
    return VRSTORE(), Err(base + 7, "Could not set interest in recognition events");
  return true;
}

// The event source and the grammar come from the context, so they are released before it. The
// recogniser is kept, since it can serve the next recognition.
void CSapi5VR::ReleaseObjects() {
  ReleaseAndClear(eventSource);
  ReleaseAndClear(grammar);
  ReleaseAndClear(context);
}

// Everything the open acquired, in the order it goes.
void CSapi5VR::ReleaseAll() {
  // Tells a running read of the input stream to stop before the objects behind it go away.
  inputRunning = false;
  ReleaseObjects();
  ReleaseAndClear(recognizer);
  if (inputStream) {
    // The recogniser was given this stream as input and is released above, before the stream is
    // cut off from the device and deleted.
    inputStream->Detach();
    delete inputStream;
    inputStream = nullptr;
  }
  if (channel != -1) {
    // Events are disconnected first, so that none arrives for this device while the shared channel
    // is being closed.
    UnregisterChDev(channel);
    srlDev.Detach();
    CSharedDevice* shared = nullptr;
    if (CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, dialogicName, &shared)) shared->Close();
    channel = -1;
  }
  if (recordStream) CStreamMgr::Close(recordStream);
  recordStream = nullptr;
  delete audioFormat;
  audioFormat = nullptr;
}

bool CSapi5VR::DoOpen() {
  // Every failure below ends here. ReleaseAll() tests each pointer and the channel before touching
  // it, so it can undo an open that stopped at any step.
  auto fail = [this] { return ReleaseAll(), false; };
  if (FAILED(SpCreateInprocRecognizer(&recognizer))) return VRSTORE(), Err(3, "Cannot create SpInprocRecognizer"), fail();
  if (!recognizer) return VRSTORE(), Err(4, "Received NULL instance of CLSID_SpInprocRecognizer"), fail();
  // Context, grammar and events: errors 6 to 13.
  if (!CreateRecognition(6)) return fail();
  audioFormat = new CDataFormat;
  if (!ReadTechProfile()) return fail();
  // Engines may lack these properties, so the results are not examined here; OnTechMsg() sets both
  // again and warns if that fails.
  recognizer->SetPropertyNum(u"ResponseSpeed", responseSpeed);
  recognizer->SetPropertyNum(u"ComplexResponseSpeed", complexResponseSpeed);
  if (!AttachChannel()) return fail();
  // The input stream and the record stream are both created from audioFormat, so the format has to
  // exist before this point.
  inputStream = new (std::nothrow) CSapi5VRInputStream(*audioFormat);
  if (!inputStream) return VRSTORE(), Err(105, "Could not create CSapi5VRInputStream"), fail();
  inputStream->Attach(this);
  // FALSE forbids the recogniser to change the audio format, which is dictated by the channel.
  if (FAILED(recognizer->SetInput(inputStream, FALSE))) return VRSTORE(), Err(5, "Cannot set input"), fail();
  if (!CStreamMgr::OpenBufferedStream(&recordStream, *audioFormat, false)) return fail();
  if (!recordStream->SetBufferSize(kRecordBufferSize)) return fail();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// Finds the voice channel through the proxy server of this device. The server has to be an
// R4DxMedia device, because the code below needs its device name and channel handle.
bool CSapi5VR::AttachChannel() {
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1;
  if (!GetDependentServerTech(&tech, &index)) return false;
  if (tech != TECHTYPE_R4DxMedia) {
    const char* name = TechTypeToStr(tech);
    // Skips the nine characters of the prefix for the message, so TECHTYPE_Sapi5VR is shown as
    // Sapi5VR.
    if (std::strncmp(name, "TECHTYPE_", 9) == 0) name += 9;
    return VRSTORE(), Err(33, "Sapi5VR requires R4DxMedia Proxy Server but received %s.", name);
  }
  int needed = 0;
  if (!CDevMgr::GetDevStrTech(tech, index, REGID_DialogicDevName, dialogicName, sizeof dialogicName, &needed)) {
    // needed tells a name that does not fit from other failures; only the former gets an error of
    // its own here.
    if (needed > static_cast<int>(sizeof dialogicName))
      return VRSTORE(), Err(34, "Device name too long, must be < %d", static_cast<int>(sizeof dialogicName));
    return false;
  }
  CSharedDevice* shared = nullptr;
  // The handle is stored in channel before the events are attached, so that a failure in the steps
  // below is undone by ReleaseAll().
  if (!CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, dialogicName, &shared) || !shared->GetHandle(&channel)) return false;
  if (!srlDev.Attach(&Sapi5OnSrlEvent, this, channel, kSapi5SrlTypes, 3)) return false;
  if (!RegisterChDev(channel, this)) return false;
  // Without this mask the driver would not report digits, and a terminating digit could not end
  // the recognition.
  if (dx_setevtmsk(channel, kSapi5EventMask) == -1) return VRSTORE(), ApiErr(96);
  return true;
}

bool CSapi5VR::DoClose() {
  ReleaseAll();
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

// A reset goes to Idle even if stopping the stream failed, whereas DoAbort() reports such a
// failure and does not change the state.
bool CSapi5VR::DoReset() {
  KillTechTimer(kSilenceTimer);
  StopStreaming();
  ReleaseRecognition();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSapi5VR::DoAbort() {
  KillTechTimer(kSilenceTimer);
  // Both steps run before either result is looked at, so the recognition is released even when the
  // streaming could not be stopped.
  const bool stopped = StopStreaming();
  const bool released = ReleaseRecognition();
  return stopped && released && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSapi5VR::DoAvailable() {
  ResetMembers();
  return DoOpen();
}

bool CSapi5VR::DoUnavailable() {
  KillTechTimer(kSilenceTimer);
  ReleaseRecognition();
  ReleaseAndClear(recognizer);
  srlDev.Detach();
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}

bool CSapi5VR::DoListen(TECHTYPE tech, int index) {
  return VRSTORE(), Err(68, "CSapi5VR::DoListen(%s, %d) is not supported", TechTypeToStr(tech), index);
}

bool CSapi5VR::DoUnlisten() { return VRSTORE(), Err(69, "CSapi5VR::DoUnlisten() is not supported"); }

// Drops the context, grammar and event source while keeping the recogniser. This may happen inside
// OnRecoEvents(), which is why its loop tests eventSource again each time.
bool CSapi5VR::ReleaseRecognition() {
  inputRunning = false;
  // Lets a read of the input stream leave its loop.
  Sleep(1);
  ReleaseObjects();
  return true;
}

// ---- the first audio of a recognition ----

bool CSapi5VR::OnTechMsg(int n, WPARAM, LPARAM) {
  // Builds everything the recognition needs, in the order SAPI requires: input, context and
  // grammar, rules, then the active states. Apart from the two speed properties, a step that fails
  // aborts the recognition and returns false.
  if (n != kFirstAudioMsg) return VRSTORE(), Err(67, "Unexpected TechMsg Type=%d\n", n);
  auto abort = [this] { return DoAbort(), false; };
  result[0] = '\0';
  // A recognition that ended with a result or a false recognition leaves its objects in place, so
  // they are released here before new ones are made.
  ReleaseObjects();
  if (FAILED(recognizer->SetInput(inputStream, FALSE))) return VRSTORE(), Err(50, "Cannot set input"), abort();
  if (!CreateRecognition(51)) return abort();
  // The purge discards audio left over from the previous recognition.
  if (FAILED(recognizer->SetRecoState(SPRST_INACTIVE_WITH_PURGE)))
    return VRSTORE(), Err(59, "Cannot disable and purge recognizer"), abort();
  // An engine without the speed properties can still recognise, so this gives a warning instead of
  // an abort.
  if (FAILED(recognizer->SetPropertyNum(u"ResponseSpeed", responseSpeed)))
    VRSTORE(), Warn(60, "Engine does not support the SPPROP_RESPONSE_SPEED property");
  if (FAILED(recognizer->SetPropertyNum(u"ComplexResponseSpeed", complexResponseSpeed)))
    VRSTORE(), Warn(61, "Engine does not support the SPPROP_COMPLEX_RESPONSE_SPEED property");
  // kind selects which of the device's grammar files is loaded.
  const std::u16string file = plat::Utf8ToU16(grammarFiles[kind]);
  if (FAILED(grammar->LoadCmdFromFile(file.c_str(), SPLO_STATIC)))
    return VRSTORE(), Err(62, "Cannot load grammar from file '%s'", grammarFiles[kind]), abort();
  // A null rule name addresses all top-level rules of the grammar. Auto pause makes the recogniser
  // stop after a recognition, so that nothing further is recognised before the result is handled.
  const HRESULT rules = grammar->SetRuleState(nullptr, nullptr, SPRS_ACTIVE_WITH_AUTO_PAUSE);
  if (FAILED(rules))
    return VRSTORE(), Err(63, "Cannot activate top-level rules: hRes == 0x%x", static_cast<unsigned>(rules)), abort();
  if (FAILED(grammar->SetGrammarState(SPGS_ENABLED))) return VRSTORE(), Err(64, "Cannot enable grammar"), abort();
  if (FAILED(context->SetContextState(SPCS_ENABLED)))
    return VRSTORE(), Err(65, "Cannot enable recognition context"), abort();
  // Comes last, since the recogniser starts to consume audio as soon as it is active and the rules
  // must be ready by then.
  const HRESULT active = recognizer->SetRecoState(SPRST_ACTIVE);
  // Tested before the general failure, which would also match this code and hide the more useful
  // text.
  if (active == SPERR_UNSUPPORTED_FORMAT)
    return VRSTORE(), Err(109, "Cannot enable recognizer: Unsupported audio format"), abort();
  if (FAILED(active)) return VRSTORE(), Err(66, "Cannot enable recognizer"), abort();
  return true;
}

// ---- recogniser events ----

void CSapi5VR::NotifyCallback(WPARAM, LPARAM lParam) { reinterpret_cast<CSapi5VR*>(lParam)->OnRecoEvents(); }

bool CSapi5VR::OnRecoEvents() {
  // Events may still arrive after a digit or the timer has ended the recognition; they are
  // ignored.
  if (GetState() != DEVSTATE_Recognizing || !eventSource) return true;
  SPEVENT event{};
  // Frees what an event carries according to its parameter type: objects and tokens hold a
  // reference, pointers and strings hold COM memory. Clearing the event afterwards keeps the same
  // parameter from being freed twice.
  auto freeParam = [](SPEVENT& e) {
    if (e.elParamType == SPET_LPARAM_IS_OBJECT || e.elParamType == SPET_LPARAM_IS_TOKEN)
      reinterpret_cast<IUnknown*>(e.lParam)->Release();
    else if (e.elParamType == SPET_LPARAM_IS_POINTER || e.elParamType == SPET_LPARAM_IS_STRING)
      CoTaskMemFree(reinterpret_cast<void*>(e.lParam));
    e = SPEVENT{};
  };
  bool ok = true;
  // The handlers may release the event source: fetch only while it exists.
  while (ok && eventSource) {
    ULONG fetched = 0;
    // Gives back the previous event before GetEvents() overwrites it; the call after the loop
    // deals with the last one.
    freeParam(event);
    if (eventSource->GetEvents(1, &event, &fetched) != S_OK || fetched == 0) break;
    switch (event.eEventId) {
      case SPEI_PHRASE_START: ok = OnPhraseStart(); break;
      // The result is only lent to the handler, since the loop releases it afterwards. A handler
      // that wants to keep it needs its own reference.
      case SPEI_RECOGNITION: ok = OnRecognition(reinterpret_cast<ISpRecoResult*>(event.lParam)); break;
      case SPEI_FALSE_RECOGNITION: ok = OnFalseRecognition(); break;
      default: VRSTORE(), Err(32, "Unknown callback event %d", event.eEventId);
    }
  }
  freeParam(event);
  return ok;
}

// The caller may talk over the prompt: the first speech stops the play. speechStarted also keeps
// the silence timer from ending the recognition from now on.
bool CSapi5VR::OnPhraseStart() {
  speechStarted = true;
  if (!promptPlaying) return true;
  promptPlaying = false;
  KillTechTimer(kSilenceTimer);
  // The second argument 0 selects no special mode for dx_stopch(); -1 is its failure value.
  if (dx_stopch(channel, 0) == -1) return VRSTORE(), Err(23, "Could not stop prompt play");
  return true;
}

bool CSapi5VR::OnRecognition(ISpRecoResult* phrase) {
  streaming = false;
  // The result is stored before anything is shut down, because the calls below may return early.
  StoreResult(phrase);
  inputRunning = false;
  if (FAILED(grammar->SetGrammarState(SPGS_DISABLED))) return VRSTORE(), Err(24, "Cannot disable grammar");
  if (FAILED(grammar->SetRuleState(nullptr, nullptr, SPRS_INACTIVE)))
    return VRSTORE(), Err(25, "Cannot deactivate top-level rules");
  if (FAILED(context->SetContextState(SPCS_DISABLED)))
    return VRSTORE(), Err(26, "Cannot disable recognition context");
  if (FAILED(recognizer->SetRecoState(SPRST_INACTIVE_WITH_PURGE))) return VRSTORE(), Err(27, "Cannot disable recognizer");
  KillTechTimer(kSilenceTimer);
  // The save file is closed only after the streaming has stopped, so no recorded data should still
  // be on its way to it.
  if (!StopStreaming()) return false;
  CloseSaveFile();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// Speech that matched no rule also ends the recognition. No result is stored, so result stays
// empty as OnTechMsg() left it, and the caller finds Idle with nothing recognised.
bool CSapi5VR::OnFalseRecognition() {
  streaming = false;
  inputRunning = false;
  StopStreaming();
  if (FAILED(grammar->SetGrammarState(SPGS_DISABLED))) return VRSTORE(), Err(29, "Cannot disable grammar");
  if (FAILED(grammar->SetRuleState(nullptr, nullptr, SPRS_INACTIVE)))
    return VRSTORE(), Err(30, "Cannot deactivate top-level rules");
  if (FAILED(recognizer->SetRecoState(SPRST_INACTIVE))) return VRSTORE(), Err(31, "Cannot disable recognizer");
  KillTechTimer(kSilenceTimer);
  CloseSaveFile();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// ---- channel events and the silence timer ----

bool CSapi5VR::DoEventNotify(const CEvent& event) {
  const auto* srl = dynamic_cast<const CSrlEvent*>(&event);
  if (!srl) return VRSTORE(), Err(49, "Unknown event type");
  // The prompt's end and digits matter only during a recognition; at other times they are accepted
  // and dropped.
  if (GetState() != DEVSTATE_Recognizing) return true;
  if (srl->Type == TDX_PLAY) {
    promptPlaying = false;
    // In half duplex the channel cannot record during the prompt, so the recording begins here,
    // and with it the time allowed for silence, 5000 ms by default.
    if (halfDuplex) {
      if (!StartRecording()) return false;
      return SetTechTimer(kSilenceTimer, static_cast<UINT>(postPromptSilenceMs));
    }
    // In full duplex the recording already runs. The timer starts only if the caller has not begun
    // to speak during the prompt.
    if (streaming && !speechStarted) return SetTechTimer(kSilenceTimer, static_cast<UINT>(postPromptSilenceMs));
    return true;
  }
  if (srl->Type == TDX_CST) {
    // The length is checked before the copy, which would otherwise read past the event's data.
    // Copying also avoids relying on the alignment of the buffer.
    if (srl->Length < static_cast<int>(sizeof(DX_CST)))
      return VRSTORE(), Err(97, "Event 0x%x has %ld bytes of data < sizeof(DX_CST)=%ld", static_cast<unsigned>(srl->Type),
                            static_cast<long>(srl->Length), static_cast<long>(sizeof(DX_CST)));
    DX_CST cst{};
    std::memcpy(&cst, srl->Data, sizeof cst);
    // The test for zero is needed because strchr() also finds the terminator: a zero digit would
    // match every list, even an empty one.
    if (cst.cst_event == DE_DIGITS && cst.cst_data != 0 && std::strchr(termDigits, static_cast<char>(cst.cst_data))) {
      KillTechTimer(kSilenceTimer);
      StopStreaming();
      ReleaseRecognition();
      return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
    }
  }
  return true;
}

// Ends a recognition in which the caller stayed silent. The timer is killed first so that it fires
// once, and it has no effect if speech has begun in the meantime.
bool CSapi5VR::OnTechTimer(int timer) {
  KillTechTimer(static_cast<unsigned char>(timer));
  if (speechStarted) return true;
  CloseSaveFile();
  if (!StopStreaming() || !ReleaseRecognition()) return false;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// May be called when no file is open, as the various endings of a recognition do without asking
// first.
void CSapi5VR::CloseSaveFile() {
  if (saveFile) std::fclose(saveFile);
  saveFile = nullptr;
}

// Sessions need no work from this recogniser, so both calls simply report completion through the
// Idle state.
bool CSapi5VR::DoStartSession() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSapi5VR::DoEndSession() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSapi5VR::DoPlayAndRecogUser(const char*, const char*) {
  return VRSTORE(), Err(84, "CSapi5VR::DoPlayAndRecogUser() is not supported");
}
bool CSapi5VR::DoRecogForm(const char*) { return VRSTORE(), Err(85, "CSapi5VR::DoRecogForm() is not supported"); }
bool CSapi5VR::DoDisableWordSpotting() { return VRSTORE(), Err(86, "Not supported"); }
bool CSapi5VR::DoEnableWordSpotting(const char*) { return VRSTORE(), Err(87, "Not supported"); }

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE
