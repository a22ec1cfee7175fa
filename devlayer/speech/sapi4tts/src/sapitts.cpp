// CSapiTTS: opening and releasing the engine's surroundings, selecting a
// mode and learning its ranges, the device's event.
#include "velim/sapitts.h"

#include <cstring>

#include "com/classreg.h"
#include "platform/text.h"
#include "sapiparts.h"
#include "velim/bufferedstream.h"
#include "velim/devfactory.h"
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/handlefactory.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/routerinfo.h"
#include "velim/sapiconverters.h"
#include "velim/sapittsaudio.h"
#include "velim/streammgr.h"
#include "velim/waveformat.h"

// Builds and tears down what a speaking device needs around a SAPI 4 engine, and selects the
// engine's mode. OpenEngine starts COM, then makes the telephony audio destination, the audio
// object, the notify sinks and the buffered stream that holds the speech. SelectMode comes after
// it, because the engine object is created on that destination. Leaving goes the other way round,
// DeselectMode before ReleaseEngine, as the engine's interfaces must go before COM does.
// DoEventNotify turns finished commands into state changes.
#define SAPISTORE() ErrStore("SapiTTS", __LINE__)

using namespace sapitts;

namespace {

DevClassRegistration<CSapiTTS> sapiTTSRegistration;
// A GUID in braces takes 38 characters and a terminator, 39 bytes, so 64 leaves room.
constexpr int kModeIdBytes = 64;

// Takes the pointer by reference and clears it, so dropping the same member twice releases it
// once.
template <class T>
void Drop(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

bool CSapiTTS::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  // One factory serves every device and lives as long as the program, so callers must not delete
  // it.
  static TRouterInfoFactory<CScBusRouterInfo> shared;
  *factory = &shared;
  return true;
}

bool CSapiTTS::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

CSapiTTS::CSapiTTS() { ResetMembers(); }

CSapiTTS::~CSapiTTS() {
  if (m_bTimerRunning) KillTechTimer(0);
  // With m_bPlayStarted set, neither OnAudioDataSet nor OnAudioUnClaim starts a play should the
  // engine call back during the stop and reset below; with m_bTextDone set, FeedText returns at
  // once.
  m_bTextDone = m_bPlayStarted = true;
  if (m_pDestNotifySink) m_pDestNotifySink->AudioStop(3);
  if (m_pCentral) m_pCentral->AudioReset();
  DeselectMode();
  ReleaseEngine();
}

// Overwrites the pointers without releasing them, so it may run only when nothing is held: at
// construction, or after DeselectMode and ReleaseEngine.
void CSapiTTS::ResetMembers() {
  m_pBookmarkFifo = nullptr;
  m_iPendingMarkId = m_iPendingMarkPos = -1;
  m_iLastBookmarkPos = 0;
  m_bComInitialised = m_bTextPending = false;
  m_pAudioTel = nullptr;
  m_pCentral = nullptr;
  m_pAttributes = nullptr;
  m_pNotifySink = nullptr;
  m_pBufNotifySink = nullptr;
  m_pAudio = nullptr;
  m_pDestNotifySink = nullptr;
  // The value -1 stands for "not registered"; DeselectMode tests for it before it unregisters.
  m_dwNotifyKey = static_cast<DWORD>(-1);
  m_bDataRead = false;
  m_bTextDone = true;
  m_bPlayStarted = m_bTimerRunning = false;
  // Defaults that ReadAudioFormat replaces with positive profile values. The buffer is 4000 bytes
  // larger than the prebuffer amount, so the level that starts the play can be reached.
  m_lAudioBufferSize = 69536;
  m_lPrebufferAmount = 65536;
  m_pStreamMonitor = nullptr;
  m_pAudioStream = nullptr;
  m_pAudioFormat = nullptr;
  m_TextBuffer.clear();
  m_iTextUsed = 0;
  m_iTextBufferChars = 8192;
  m_szTermDigits[0] = '\0';
  m_iWordPos = -1;
  m_bModeSelected = false;
  m_dwDefaultSpeed = m_dwMaxSpeed = m_dwMinSpeed = 0;
  m_dwDefaultVolume = m_dwMaxVolume = m_dwMinVolume = 0;
}

bool CSapiTTS::DoOpen() { return OpenEngine() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }

// DoAbort passes through Idle, so Closed has to be set after it to be the state that remains.
bool CSapiTTS::DoClose() {
  DeselectMode();
  ReleaseEngine();
  if (GetState() == DEVSTATE_Speaking) DoAbort();
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

// Relies on DoUnavailable having released everything, since ResetMembers forgets the old pointers.
bool CSapiTTS::DoAvailable() {
  ResetMembers();
  return OpenEngine() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// Calls StopSpeaking rather than DoAbort, so the device does not pass through Idle on its way to
// Unavailable.
bool CSapiTTS::DoUnavailable() {
  if (GetState() == DEVSTATE_Speaking) StopSpeaking();
  DeselectMode();
  ReleaseEngine();
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}

bool CSapiTTS::DoEventNotify(const CEvent& event) {
  const auto* e = dynamic_cast<const CSapiTTSEvent*>(&event);
  // The cast gives null for an event of another class. SAPISTORE is a macro so that __LINE__ is
  // that of the failing statement, and the comma expression returns what Err returns.
  if (!e) return SAPISTORE(), Err(36, "Unknown Event type");
  switch (e->Type()) {
    // OnMediaCommandComplete sends this event when the play has ended; here it brings the speaking
    // device back to Idle.
    case CSapiTTSEvent::kCommandComplete: return SetState(DEVSTATE_Idle, e->Result(), __FILE__, __LINE__);
    case CSapiTTSEvent::kOperationComplete: return OperationComplete(e->Result());
    case CSapiTTSEvent::kListenComplete: return OperationCompleteListen(e->Result());
    default: return SAPISTORE(), Err(35, "Unknown SapiTTSEvent type %d", e->Type());
  }
}

bool CSapiTTS::DoListen(TECHTYPE tech, int index) {
  const char* name = TechTypeToStr(tech);
  // Cuts the name after its first underscore, so that TECHTYPE_SapiTTS would be reported as
  // SapiTTS. A name without one is used whole.
  const char* bare = std::strchr(name, '_') ? std::strchr(name, '_') + 1 : name;
  return SAPISTORE(), Err(33, "CSapiTTS::DoListen(%s, %d) is not supported", bare, index);
}

bool CSapiTTS::DoUnlisten() { return SAPISTORE(), Err(34, "CSapiTTS::DoUnlisten() is not supported"); }
// The speech is heard through a media server: StartPlay calls MediaPlay, and OnAudioClaim fails
// when no such server is attached.
bool CSapiTTS::GetDependentServerResType(RESTYPE* res) { return *res = RESTYPE_Media, true; }
bool CSapiTTS::NeedMedia(bool* need) { return *need = true, true; }
bool CSapiTTS::ExposeSegment(bool* expose) { return *expose = false, true; }

bool CSapiTTS::DoSpeakHandle(const char*) {
  return SAPISTORE(), Err(46, "CSapiTTS::DoSpeakHandle() is not supported");
}

bool CSapiTTS::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleFactory<CSapiTTSStreamHandle> factory;
  *out = &factory;
  return true;
}

bool CSapiTTS::ChooseSpeakMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                               CDataFormat& deviceFormat) {
  CDataFormat format;
  // Speaking goes through memory in every case. The text must arrive as 16-bit Unicode because
  // FeedRound reads it as char16_t units, so any other coding asks for conversion; rate and
  // channel count are carried over from the stream.
  if (!stream->GetFormat(&format)) return false;
  *handle = false;
  *memory = true;
  *convert = format.GetCoding() != CODING_Unicode;
  return deviceFormat.Set(CODING_Unicode, format.GetSamplesPerSecond(), 16, format.GetChannelCount());
}

// ---- open and release ----

bool CSapiTTS::OpenEngine() {
  // Each failure below releases whatever has been built so far; ReleaseEngine copes with a partial
  // set.
  auto fail = [this](int code, const char* text) {
    SAPISTORE(), Err(code, "%s", text);
    ReleaseEngine();
    return false;
  };
  if (FAILED(CoInitialize(nullptr))) return fail(1, "Could not CoInitialize()");
  // CoInitialize also succeeds, with S_FALSE, when the thread already has COM, and that call needs
  // its CoUninitialize too. Only a failed one must not be balanced, hence the flag.
  m_bComInitialised = true;
  InstallSapiTtsConverters();
  if (FAILED(CreateInstance(CLSID_AudioDestTel, IID_IAudioTel, reinterpret_cast<void**>(&m_pAudioTel))))
    return fail(2, "Could not create Telephony Audio Destination object");
  m_pAudioFormat = new CDataFormat();
  // ReadAudioFormat fills the format object just made and the three buffer sizes used further
  // down.
  if (!ReadAudioFormat()) return ReleaseEngine(), false;
  WAVEFORMATEX wf{};
  if (!m_pAudioFormat->GetWaveFormat(&wf)) return ReleaseEngine(), false;
  const HRESULT hr = m_pAudioTel->WaveFormatSet(SDATA{&wf, sizeof wf});
  // Tested ahead of the general failure, which would otherwise swallow it and lose the separate
  // error code.
  if (hr == AUDERR_BADFORMAT) return fail(71, "Wave Format provided to m_pIAudioTel is not supported");
  if (FAILED(hr)) return fail(3, "Could not set Wave Format for m_pIAudioTel");
  m_pAudio = new CSapiAudio();
  // The audio object learns its device before the destination receives it, so a call made during
  // AudioObject already has somewhere to go.
  m_pAudio->Register(this);
  if (FAILED(m_pAudioTel->AudioObject(m_pAudio))) return fail(6, "Could not set AudioObject for m_pIAudioTel");
  m_pNotifySink = new CSapiTTSNotifySink();
  m_pBufNotifySink = new CSapiTTSBufNotifySink();
  m_pNotifySink->Register(this);
  m_pBufNotifySink->Register(this);
  CStream* stream = nullptr;
  if (!CStreamMgr::OpenBufferedStream(&stream, *m_pAudioFormat, true)) return ReleaseEngine(), false;
  m_pAudioStream = static_cast<CBufferedStream*>(stream);
  m_pStreamMonitor = new CSapiTTSStreamMonitor(*this);
  // The order matters: the monitor gets its context before the stream can call it. The buffer size
  // comes from the profile or the defaults.
  if (!m_pStreamMonitor->SetContext(reinterpret_cast<long>(m_pAudioStream)) ||
      !m_pAudioStream->SetMonitor(m_pStreamMonitor) || !m_pAudioStream->SetBufferSize(m_lAudioBufferSize))
    return ReleaseEngine(), false;
  // Sized in characters, not bytes: the default of 8192 takes 16384 bytes. FeedRound keeps the
  // last character for a terminator.
  m_TextBuffer.assign(static_cast<std::size_t>(m_iTextBufferChars), u'\0');
  return true;
}

bool CSapiTTS::ReadAudioFormat() {
  if (!ReadSapiChannelFormat(*this, m_pAudioFormat)) return false;
  int audio = 0, prebuffer = 0, text = 0;
  if (!GetDevInt(REGID_SapiTTSAudioBufferSize, &audio) ||
      !GetDevInt(REGID_SapiTTSAudioPrebufferAmount, &prebuffer) ||
      !GetDevInt(REGID_SapiTTSTextBufferSize, &text))
    return false;
  // Zero or a negative number in the profile keeps the present value, whereas a setting that
  // cannot be read fails the open.
  if (audio > 0) m_lAudioBufferSize = audio;
  if (prebuffer > 0) m_lPrebufferAmount = prebuffer;
  if (text > 0) m_iTextBufferChars = text;
  return true;
}

// Can run on a half-built or already released engine, since each pointer is tested or deleted as
// null and then cleared. The result tells only whether the audio stream closed.
bool CSapiTTS::ReleaseEngine() {
  bool ok = true;
  if (m_pAudioStream) {
    // The stream must let go of the monitor before it closes, as the monitor is deleted a few
    // lines later.
    m_pAudioStream->SetMonitor(nullptr);
    ok = CStreamMgr::Close(m_pAudioStream);
    m_pAudioStream = nullptr;
  }
  if (m_pBookmarkFifo) CStreamMgr::Close(m_pBookmarkFifo);
  m_pBookmarkFifo = nullptr;
  delete m_pStreamMonitor;
  m_pStreamMonitor = nullptr;
  Drop(m_pDestNotifySink);
  // The destination was given m_pAudio, so it is released before that object is deleted.
  Drop(m_pAudioTel);
  delete m_pAudio;
  m_pAudio = nullptr;
  delete m_pNotifySink;
  m_pNotifySink = nullptr;
  delete m_pBufNotifySink;
  m_pBufNotifySink = nullptr;
  delete m_pAudioFormat;
  m_pAudioFormat = nullptr;
  m_TextBuffer.clear();
  // Comes after the COM pointers are released, and the flag keeps it to one call for each
  // successful CoInitialize.
  if (m_bComInitialised) CoUninitialize();
  m_bComInitialised = false;
  return ok;
}

// ---- modes ----

bool CSapiTTS::DoSetPersonality(int index) {
  // The old mode is let go first, since SelectMode writes m_pCentral and m_pAttributes over
  // whatever they hold.
  if (m_bModeSelected) DeselectMode();
  return SelectMode(index) && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// Goes from the personality to a mode index and from there to the mode's entry, where the id is
// kept as text. The scanner writes these entries, personality 2 pointing at mode 2.
bool CSapiTTS::SelectedModeId(int personality, GUID* mode) {
  int modeIndex = 0;
  if (!GetTechSubInt(REGID_Personalities, personality, REGID_SapiTTSModeIndex, &modeIndex)) return false;
  CTechProfile p;
  bool exists = false;
  // Each step moves the profile's position down one level, so the order is the path itself. A
  // missing level and a missing id give the same error.
  if (!p.CdTech(TECHTYPE_SapiTTS) || !p.CdDown(REGID_SapiTTSModes) || !p.CdDown(ProfileNumber(modeIndex)) ||
      !p.IdExists(REGID_SapiTTSModeID, &exists) || !exists)
    return SAPISTORE(), Err(28, "SapiTTSModeID profile key not found at Mode index %d", modeIndex);
  char ansi[kModeIdBytes] = {};
  int needed = 0;
  // A needed size above the buffer means the text was cut, and a cut id must not be parsed.
  if (!p.GetStr(REGID_SapiTTSModeID, ansi, sizeof ansi, &needed) || needed > kModeIdBytes)
    return SAPISTORE(), Err(29, "SapiTTSModeID is too long");
  const std::u16string wide = plat::AnsiToU16(ansi);
  // A GUID is plain ASCII, one wide character for each byte. A multibyte character would make the
  // wide string shorter and shows that the text is no GUID.
  if (wide.size() != std::strlen(ansi)) return SAPISTORE(), Err(31, "ANSI and Unicode strings are different lengths");
  if (FAILED(CLSIDFromString(wide.c_str(), mode))) return SAPISTORE(), Err(32, "Could not get CLSID from GUID string");
  return true;
}

// Needs OpenEngine to have run. The steps build on each other: the engine object first, then its
// attributes, then the notifications, and the ranges read through the attributes.
bool CSapiTTS::SelectMode(int personality) {
  auto fail = [this](int code, const char* text) {
    SAPISTORE(), Err(code, "%s", text);
    DeselectMode();
    return false;
  };
  GUID mode{};
  if (!SelectedModeId(personality, &mode)) return DeselectMode(), false;
  ITTSFind* finder = nullptr;
  if (FAILED(CreateInstance(CLSID_TTSEnumerator, IID_ITTSFind, reinterpret_cast<void**>(&finder))))
    return fail(12, "Could not create TTS Enumerator");
  const HRESULT hr = finder->Select(mode, &m_pCentral, m_pAudioTel);
  // Released before the result is examined, so both outcomes give the enumerator back.
  finder->Release();
  if (FAILED(hr)) return fail(13, "Could not select text-to-speech mode");
  if (FAILED(m_pCentral->QueryInterface(IID_ITTSAttributes, reinterpret_cast<void**>(&m_pAttributes))))
    return fail(14, "Could not get ITTSAttributes interface");
  // The cast picks the base that matches the interface id passed beside it. The key received is
  // what DeselectMode later unregisters with.
  if (FAILED(m_pCentral->Register(static_cast<ITTSNotifySink*>(m_pNotifySink), IID_ITTSNotifySink, &m_dwNotifyKey)))
    return fail(15, "Could not register NotifyInterface");
  if (!LearnRanges()) return false;
  m_bModeSelected = true;
  return true;
}

// The engine's speed and volume ranges: pushed to each end and read back.
bool CSapiTTS::LearnRanges() {
  ITTSAttributes* a = m_pAttributes;
  struct Step {
    bool ok;
    int code;
    const char* text;
  };
  // Initialisers in braces run from left to right, so the calls happen in the order written and
  // each read sees the setting before it. They all run, even after a failure; the loop below then
  // reports the first one that failed.
  const Step steps[] = {
      {SUCCEEDED(a->SpeedGet(&m_dwDefaultSpeed)), 16, "Could not get default speed"},
      {SUCCEEDED(a->SpeedSet(0xFFFFFFFF)), 17, "Could not set max speed"},
      {SUCCEEDED(a->SpeedGet(&m_dwMaxSpeed)), 18, "Could not get current speed"},
      {SUCCEEDED(a->SpeedSet(0)), 19, "Could not set min speed"},
      {SUCCEEDED(a->SpeedGet(&m_dwMinSpeed)), 20, "Could not get current speed"},
      {SUCCEEDED(a->SpeedSet(m_dwDefaultSpeed)), 21, "Could not set default speed"},
      {SUCCEEDED(a->VolumeGet(&m_dwDefaultVolume)), 22, "Could not get default volume"},
      {SUCCEEDED(a->VolumeSet(0xFFFFFFFF)), 23, "Could not set max volume"},
      {SUCCEEDED(a->VolumeGet(&m_dwMaxVolume)), 24, "Could not get current volume"},
      {SUCCEEDED(a->VolumeSet(0)), 25, "Could not set min volume"},
      {SUCCEEDED(a->VolumeGet(&m_dwMinVolume)), 26, "Could not get current volume"}};
  for (const Step& s : steps)
    if (!s.ok) return SAPISTORE(), Err(s.code, "%s", s.text);
  // Only the low 16 bits count as volume, so 0xFFFF8000 becomes 0x8000. DoGetVolume masks its
  // reading in the same way.
  m_dwDefaultVolume &= 0xFFFF;
  m_dwMaxVolume &= 0xFFFF;
  m_dwMinVolume &= 0xFFFF;
  // The table's last setting was volume 0, so without this the engine would stay at its quietest.
  if (FAILED(a->VolumeSet(m_dwDefaultVolume))) return SAPISTORE(), Err(27, "Could not set default volume");
  return true;
}

bool CSapiTTS::DeselectMode() {
  m_bModeSelected = false;
  Drop(m_pAttributes);
  // Unregistering needs the engine object, so it comes before the drop. The tests let this run
  // after a selection that stopped halfway, or with no mode at all.
  if (m_pCentral && m_dwNotifyKey != static_cast<DWORD>(-1)) m_pCentral->UnRegister(m_dwNotifyKey);
  m_dwNotifyKey = static_cast<DWORD>(-1);
  Drop(m_pCentral);
  return true;
}
