// CSapi5TTS: opening and releasing the voice, the audio format, the
// personality's voice token, speed and volume.
#include "velim/sapi5tts.h"

#include <algorithm>
#include <cstring>

#include "com/classreg.h"
#include "platform/text.h"
#include "sapi5ttsoutput.h"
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

// Connects one speech voice to the device's buffered stream, takes that connection apart again,
// and applies personality, speed and volume. Opening goes from COM to the voice, the format, the
// output stream and the buffered stream, and attaches the voice's output last; a failure on the
// way hands everything built so far to ReleaseEngine. A personality leads to a voice index, then
// to a token id in the profile, then to the voice. Errors are stored through this macro, which has
// to be a macro so that __LINE__ names the failing line; the comma after it lets Err supply the
// return value.
#define SAPI5STORE() ErrStore("Sapi5TTS", __LINE__)

using namespace sapitts;

namespace {

DevClassRegistration<CSapi5TTS> sapi5TTSRegistration;

// 262144 bytes, used when the configured size is zero or negative.
constexpr long kDefaultBufferSize = 0x40000;
constexpr int kTokenIdBytes = 256;
constexpr int kMinRate = -10, kMaxRate = 10;
// Rates reach the voice unchanged, while volumes are scaled to its range of 0 to 100.
constexpr int kMinVolume = -10, kMaxVolume = 0;

// Error codes of the voice creation steps: at open, and when re-created.
constexpr int kOpenCodes[6] = {3, 4, 5, 6, 7, 9};
// Both tables are indexed by Step, so their order must match the enumeration: kInterest is 4 and
// gives 7 at open and 57 on re-creation.
constexpr int kRecreateCodes[6] = {53, 54, 55, 56, 57, 58};
enum Step { kCreate, kNull, kEvents, kCallback, kInterest, kOutput };

}  // namespace

bool CSapi5TTS::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  // One static factory serves all callers, so they must not delete it.
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

bool CSapi5TTS::GetRouterInfoFactory(CRouterInfoFactory** factory) {
  return GetClassRouterInfoFactory(factory);
}

CSapi5TTS::CSapi5TTS() = default;

CSapi5TTS::~CSapi5TTS() {
  // Must come before ReleaseEngine, which drops the voice this call uses. After a close both calls
  // find nothing left to do.
  ClearVoiceToken();
  ReleaseEngine();
}

bool CSapi5TTS::DoOpen() { return OpenEngine() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }

bool CSapi5TTS::DoClose() {
  ClearVoiceToken();
  // ReleaseEngine clears the fields even when it reports failure, but the state becomes Closed
  // only if it succeeded.
  return ReleaseEngine() && SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool CSapi5TTS::DoEventNotify(const CEvent&) { return SAPI5STORE(), Err(45, "Unknown Event type"); }

bool CSapi5TTS::DoListen(TECHTYPE tech, int index) {
  const char* name = TechTypeToStr(tech);
  // Drops everything up to the first underscore, so a name like TECHTYPE_Sapi5TTS is reported as
  // Sapi5TTS; a name without one is kept whole.
  const char* bare = std::strchr(name, '_') ? std::strchr(name, '_') + 1 : name;
  return SAPI5STORE(), Err(26, "CSapi5TTS::DoListen(%s, %d) is not supported", bare, index);
}

bool CSapi5TTS::DoUnlisten() { return SAPI5STORE(), Err(27, "CSapi5TTS::DoUnlisten() is not supported"); }

bool CSapi5TTS::DoAvailable() {
  // The pointers are overwritten and not released, so the engine must already have been released,
  // as DoUnavailable does.
  m_bComInitialised = m_bVoiceSelected = m_bPlayStarted = false;
  m_szTermDigits[0] = '\0';
  m_pVoice = nullptr;
  m_pEventSource = nullptr;
  m_pOutputStream = nullptr;
  m_pAudioStream = nullptr;
  m_lHighestPosition = -1;
  return OpenEngine() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSapi5TTS::DoUnavailable() {
  ClearVoiceToken();
  // The result is ignored, unlike in DoClose: the device becomes unavailable in either case.
  ReleaseEngine();
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}

bool CSapi5TTS::GetDependentServerResType(RESTYPE* res) { return *res = RESTYPE_Media, true; }
bool CSapi5TTS::NeedMedia(bool* need) { return *need = true, true; }
bool CSapi5TTS::ExposeSegment(bool* expose) { return *expose = false, true; }

bool CSapi5TTS::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleFactory<CSapi5TTSStreamHandle> factory;
  *out = &factory;
  return true;
}

bool CSapi5TTS::ReportCommitNotImplemented() { return SAPI5STORE(), Err(29, "Not implemented"); }

// ---- open and release ----

bool CSapi5TTS::OpenEngine() {
  // Checked before COM is started, so a device without its media partner returns with nothing to
  // undo.
  bool has = false;
  if (!HasDependentServer(&has) || !has)
    return SAPI5STORE(), Err(1, "CSapi5TTS cannot locate Media Dependent Server");
  if (FAILED(CoInitialize(nullptr))) return SAPI5STORE(), Err(2, "Could not CoInitialize()");
  // Set at once, because ReleaseEngine returns early without it and the later failure paths rely
  // on it to balance CoInitialize.
  m_bComInitialised = true;
  InstallSapiTtsConverters();
  bool ok = CreateVoice(false);
  if (ok) {
    m_pAudioFormat = new CDataFormat();
    ok = ReadAudioFormat();
  }
  if (ok) {
    m_pOutputStream = new CSapi5TTSOutputStream(*m_pAudioFormat);
    // The stream is attached only when its format was copied; until then its Write returns E_FAIL.
    if (!m_pOutputStream->IsValid()) ok = (SAPI5STORE(), Err(8, "Could not create CSapi5TTSOutputStream"));
    else m_pOutputStream->Attach(this);
  }
  CStream* stream = nullptr;
  if (ok) ok = CStreamMgr::OpenBufferedStream(&stream, *m_pAudioFormat, true);
  if (ok) {
    m_pAudioStream = static_cast<CBufferedStream*>(stream);
    m_pStreamMonitor = new CSapi5TTSStreamMonitor(*this, *m_pAudioStream);
    ok = m_pStreamMonitor->SetContext(reinterpret_cast<long>(m_pAudioStream)) &&
         m_pAudioStream->SetMonitor(m_pStreamMonitor) && m_pAudioStream->SetBufferSize(m_lBufferSize);
  }
  if (ok) {
    // Comes last, so that the buffered stream, its monitor and the owner link exist before the
    // voice can write. FALSE keeps the voice from changing the output format.
    const HRESULT hr = m_pVoice->SetOutput(static_cast<ISpStreamFormat*>(m_pOutputStream), FALSE);
    if (FAILED(hr))
      ok = (SAPI5STORE(), Err(9, "Could not set output device; ISpVoice::SetOutput returned 0x%X",
                              static_cast<unsigned>(hr)));
  }
  if (!ok) ReleaseEngine();
  return ok;
}

// Creates the voice and subscribes to its end of input. A failed step leaves the pointers obtained
// so far in the members, where ReleaseEngine can release them.
bool CSapi5TTS::CreateVoice(bool recreate) {
  const int* codes = recreate ? kRecreateCodes : kOpenCodes;
  HRESULT hr = CreateInstance(CLSID_SpVoice, IID_ISpVoice, reinterpret_cast<void**>(&m_pVoice));
  if (FAILED(hr))
    return SAPI5STORE(), Err(codes[kCreate], "Could not create instance of CLSID_SpVoice, IID_ISpVoice");
  if (!m_pVoice) return SAPI5STORE(), Err(codes[kNull], "Received NULL instance of CLSID_SpVoice");
  // This adds a second reference to the voice, which is why ReleaseEngine releases both pointers.
  if (FAILED(m_pVoice->QueryInterface(IID_ISpEventSource, reinterpret_cast<void**>(&m_pEventSource))))
    return SAPI5STORE(), Err(codes[kEvents], "Could not create instance of CLSID_SpVoice, IID_ISpEventSource");
  // The callback is a static function, so the device travels along as its WPARAM.
  if (FAILED(m_pEventSource->SetNotifyCallbackFunction(&CSapi5TTS::StaticOnEndOfInput,
                                                       reinterpret_cast<WPARAM>(this), 0)))
    return SAPI5STORE(), Err(codes[kCallback], "Could not set notification callback");
  if (FAILED(m_pEventSource->SetInterest(SPFEI(SPEI_END_INPUT_STREAM), 0)))
    return SAPI5STORE(), Err(codes[kInterest], "Could not set interest in end of input stream event");
  // A re-created voice is given the existing output stream. At first open that stream does not
  // exist yet, and OpenEngine sets the output itself.
  if (recreate && m_pOutputStream) {
    hr = m_pVoice->SetOutput(static_cast<ISpStreamFormat*>(m_pOutputStream), FALSE);
    if (FAILED(hr))
      return SAPI5STORE(), Err(codes[kOutput], "Could not set output device; ISpVoice::SetOutput returned 0x%X",
                               static_cast<unsigned>(hr));
  }
  return true;
}

// Fills the format object that OpenEngine has allocated, so it must not run before that
// allocation.
bool CSapi5TTS::ReadAudioFormat() {
  if (!ReadSapiChannelFormat(*this, m_pAudioFormat)) return false;
  int size = 0;
  if (!GetDevInt(REGID_AudioStreamBufferSize, &size)) return false;
  m_lBufferSize = size > 0 ? size : kDefaultBufferSize;
  return true;
}

bool CSapi5TTS::ReleaseEngine() {
  // Makes a repeated call harmless and keeps CoUninitialize paired with one successful
  // CoInitialize.
  if (!m_bComInitialised) return true;
  bool ok = true;
  // Detaching comes first: it waits for a write in progress and makes later ones fail, so the
  // voice cannot reach the buffered stream while it is being closed.
  if (m_pOutputStream) m_pOutputStream->Attach(nullptr);
  if (m_pAudioStream) {
    // The stream must forget the monitor before the monitor is deleted below.
    m_pAudioStream->SetMonitor(nullptr);
    ok = m_pAudioStream->SetEndOfStream() && m_pAudioStream->ClearBuffer() &&
         CStreamMgr::Close(m_pAudioStream);
    m_pAudioStream = nullptr;
  }
  delete m_pStreamMonitor;
  m_pStreamMonitor = nullptr;
  delete m_pAudioFormat;
  m_pAudioFormat = nullptr;
  if (m_pEventSource) m_pEventSource->Release();
  m_pEventSource = nullptr;
  if (m_pVoice) m_pVoice->Release();
  m_pVoice = nullptr;
  if (m_pOutputStream) m_pOutputStream->Release();
  m_pOutputStream = nullptr;
  // Follows the release of the COM pointers, which must not be used once COM is shut down.
  CoUninitialize();
  m_bComInitialised = false;
  return ok;
}

// ---- personality ----

bool CSapi5TTS::DoSetPersonality(int index) {
  // The old voice goes first, so a failed selection does not leave the previous personality
  // speaking.
  ClearVoiceToken();
  return SelectPersonality(index) && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSapi5TTS::ClearVoiceToken() {
  // A null token returns the voice to the default.
  if (m_bVoiceSelected && m_pVoice) m_pVoice->SetVoice(nullptr);
  m_bVoiceSelected = false;
  return true;
}

bool CSapi5TTS::SelectPersonality(int index) {
  int voiceIndex = 0;
  if (!GetTechSubInt(REGID_Personalities, index, REGID_Sapi5TTSVoiceIndex, &voiceIndex)) return false;
  std::u16string id;
  if (!GetVoiceTokenId(voiceIndex, &id)) return false;
  ISpObjectToken* token = nullptr;
  if (FAILED(CreateInstance(CLSID_SpObjectToken, IID_ISpObjectToken, reinterpret_cast<void**>(&token))) ||
      FAILED(token->SetId(nullptr, id.c_str(), FALSE))) {
    // The token exists here only if it was created but refused the id.
    if (token) token->Release();
    return SAPI5STORE(), Err(12, "Could not get Token from TokenID");
  }
  const HRESULT hr = m_pVoice->SetVoice(token);
  // Released before the result is checked, so success and failure both give up this reference.
  token->Release();
  if (FAILED(hr)) return SAPI5STORE(), Err(13, "Could not set voice");
  m_bVoiceSelected = true;
  return true;
}

bool CSapi5TTS::GetVoiceTokenId(int voiceIndex, std::u16string* id) {
  CTechProfile p;
  bool exists = false;
  if (!p.CdTech(TECHTYPE_Sapi5TTS) || !p.CdDown(REGID_Sapi5TTSVoices) ||
      !p.CdDown(ProfileNumber(voiceIndex)) || !p.IdExists(REGID_Sapi5TTSTokenID, &exists) || !exists)
    return SAPI5STORE(), Err(14, "Sapi5TTSTokenID profile key not found at Voice index %d", voiceIndex);
  char ansi[kTokenIdBytes] = {};
  int needed = 0;
  // An id that needs more than 256 bytes is refused, since a shortened one would name a different
  // token or none.
  if (!p.GetStr(REGID_Sapi5TTSTokenID, ansi, sizeof ansi, &needed) || needed > kTokenIdBytes)
    return SAPI5STORE(), Err(15, "Sapi5TTSTokenID is too long");
  *id = plat::AnsiToU16(ansi);
  if (id->empty() && ansi[0]) return SAPI5STORE(), Err(16, "Could not convert TokenID from ANSI to Unicode");
  // Accepts only ids in which each byte became one UTF-16 unit; a multibyte character makes the
  // lengths differ.
  if (id->size() != std::strlen(ansi))
    return SAPI5STORE(), Err(17, "ANSI and Unicode strings are different lengths");
  return true;
}

// ---- speed and volume ----

bool CSapi5TTS::DoGetSpeed(int* speed) {
  long rate = 0;
  if (!m_pVoice || FAILED(m_pVoice->GetRate(&rate))) return SAPI5STORE(), Err(46, "Could not get rate");
  *speed = static_cast<int>(rate);
  return true;
}

bool CSapi5TTS::DoSetSpeed(int speed) {
  // Out-of-range speeds are limited and not refused: 15 is set as 10 and the call succeeds.
  if (!m_pVoice || FAILED(m_pVoice->SetRate(std::clamp(speed, kMinRate, kMaxRate))))
    return SAPI5STORE(), Err(47, "Could not set rate");
  return true;
}

bool CSapi5TTS::DoGetVolume(int* volume) {
  // The inverse of DoSetVolume, with integer division: 100 gives 0, 70 gives -3, and 75 also gives
  // -3.
  uint16_t v = 0;
  if (!m_pVoice || FAILED(m_pVoice->GetVolume(&v))) return SAPI5STORE(), Err(48, "Could not get volume");
  *volume = v / 10 - 10;
  return true;
}

bool CSapi5TTS::DoSetVolume(int volume) {
  // Limiting first keeps the scaled value between 0 and 100, so the unsigned cast cannot wrap: -3
  // becomes 70 and -12 becomes 0.
  const int v = std::clamp(volume, kMinVolume, kMaxVolume);
  if (!m_pVoice || FAILED(m_pVoice->SetVolume(static_cast<uint16_t>(v * 10 + 100))))
    return SAPI5STORE(), Err(49, "Could not set volume");
  return true;
}
