// CSPVR's audio: the shared voice channel, its echo canceller and stream,
// the detector the caller's audio goes through and the prompt on the media
// partner.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "sharedboard.h"
#include "spvr.h"
#include "velim/dataformat.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/handlefactory.h"
#include "velim/ovglobal.h"
#include "velim/stream.h"
#include "velim/vrshared.h"
#include "platform/path.h"

// Connects a recognition device to a shared voice channel and carries the caller's audio to the
// engine. AttachProxyMedia takes the channel and registers its handle, by which CspStreamCallback
// later finds the device. During a recognition the board's thread writes audio to recordStream and
// posts kAudioMsg. OnTechMsg feeds that audio to the detector, whose VadCallback posts kSpeechMsg,
// and OnTechMsg then passes the detected speech to the engine. The streaming flag gates the way
// in, and promptPlaying tells whether speech has a prompt to interrupt.
#define VRSTORE() ErrStore("SPVr", __LINE__)

namespace {

constexpr unsigned short kStreamMode = 0x9000;
constexpr unsigned long kStopBoth = 3;
constexpr unsigned char kAudioMsg = 0;
constexpr unsigned char kSpeechMsg = 1;
constexpr long kAnalyzeBlock = 32768;
constexpr uint32_t kSpeechBlock = 16000;

// Entry i of the names, values and error codes belongs to entry i here, so a parameter must be
// added or moved in all of them, the idle values in SetIdleCspParams included.
constexpr unsigned long kCspIds[] = {0x2000021B, 0x2000021D, 0x2000021F, 0x30000005, 0x2000021C};
constexpr const char* kCspNames[] = {"DXCH_EC_TAP_LENGTH", "DXCH_BARGEIN", "ECCH_VADINITIATED", "ECCH_XFERBUFFERSIZE",
                                     "ECCH_NLP"};
// The transfer size of 1536 bytes is 192 ms of audio at 8000 one-byte samples a second, so the
// detector gets speech soon after it is spoken; the idle setting is 16384.
constexpr int kRecognitionCsp[] = {128, 0, 0, 1536, 1};
constexpr int kRecognitionCodes[] = {6, 124, 9, 15, 125};

// The process-wide map of voice handles to devices and the shared detector,
// guarded together: devices open and close on several threads.
std::mutex g_lock;
std::map<int, CSPVR*>& Devices() {
  static std::map<int, CSPVR*> devices;
  return devices;
}
uint32_t g_detector = 0;
int g_detectorUsers = 0;

CSPVR* DeviceOf(int handle) {
  std::lock_guard l(g_lock);
  auto it = Devices().find(handle);
  return it == Devices().end() ? nullptr : it->second;
}

// Refuses each open, so no stream plays through a handle of this class; ChoosePlayMode asks for
// play from memory instead.
class CSPVRHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return false; }
  bool Close() override { return true; }
};

}  // namespace

bool CSPVR::RegisterChDev(int handle, CSPVR* dev) {
  try {
    std::lock_guard l(g_lock);
    // Assignment replaces an earlier entry, so a handle that is registered again leads to the
    // latest device.
    Devices()[handle] = dev;
  } catch (...) {
    return ErrStore("SPVr", __LINE__), Err_(117, "CSPVR::RegisterChDev, Exception in map::insert");
  }
  return true;
}

void CSPVR::UnregisterChDev(int handle) {
  std::lock_guard l(g_lock);
  Devices().erase(handle);
}

// The first user creates the detector, from its own vadParameterFile; later users share it
// whatever file they name. A failed create leaves the count at zero, so the next call tries again.
// Call it once per ReleaseDetector, because holdsVad gives back a single use.
bool CSPVR::AcquireDetector() {
  std::lock_guard l(g_lock);
  if (g_detectorUsers == 0 && DS_VADQ_create(vadParameterFile, &g_detector) != DS_VADQ_OK) {
    g_detector = 0;
    return VRSTORE(), ApiErr(104);
  }
  ++g_detectorUsers;
  holdsVad = true;
  return true;
}

void CSPVR::ReleaseDetector() {
  // Makes a second release, or one after a failed acquire, harmless to the count that other
  // devices rely on.
  if (!holdsVad) return;
  holdsVad = false;
  std::lock_guard l(g_lock);
  if (--g_detectorUsers == 0) {
    DS_VADQ_destroy(g_detector);
    g_detector = 0;
  }
}

uint32_t CSPVR::SharedDetector() {
  std::lock_guard l(g_lock);
  return g_detector;
}

bool CSPVR::AttachProxyMedia() {
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1;
  if (!GetDependentServerTech(&tech, &index)) return false;
  if (tech != TECHTYPE_R4DxMedia)
    return VRSTORE(), Err(3, "SPVR requires R4DxMedia Proxy Server but received %s.", StripPrefix(TechTypeToStr(tech)));
  int needed = 0;
  if (!CDevMgr::GetDevStrTech(tech, index, REGID_DialogicDevName, dialogicName, sizeof dialogicName, &needed)) {
    // A needed size above the buffer tells a name that is too long from other failures, which
    // return without a further error here.
    if (needed > static_cast<int>(sizeof dialogicName))
      return VRSTORE(), Err(4, "Device name too long, must be < %d", static_cast<int>(sizeof dialogicName));
    return false;
  }
  CSharedDevice* shared = nullptr;
  if (!CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, dialogicName, &shared) || !shared->GetHandle(&voiceHandle)) {
    voiceHandle = -1;
    return false;
  }
  // Registration comes last because it needs the handle that GetHandle has just filled in.
  return RegisterChDev(voiceHandle, this);
}

// The shared device is looked up again by name, as no pointer to it is kept. UnregisterChDev needs
// the old handle, so take it before this sets voiceHandle to -1.
void CSPVR::ReleaseVoice() {
  CSharedDevice* shared = nullptr;
  if (CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, dialogicName, &shared)) shared->Close();
  voiceHandle = -1;
}

bool CSPVR::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleListFactory<CSPVRHandle> factory;
  *out = &factory;
  return true;
}

bool CSPVR::ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& wanted) {
  *handle = false;
  *memory = true;
  CDataFormat f;
  if (!stream || !stream->GetFormat(&f)) return false;
  *convert = !IsBoardPromptFormat(f);
  if (format) wanted.Set(*format);
  return true;
}

bool CSPVR::OnMediaCommandComplete(bool) {
  promptPlaying = false;
  return true;
}

// ---- the echo canceller ----

bool CSPVR::SetCspParams(const int* values, const int* codes) {
  for (size_t i = 0; i < std::size(kCspIds); ++i) {
    // ec_setparm takes a pointer to a writable value, hence the copy. The loop ends at the first
    // refusal, with the earlier parameters already changed.
    int value = values[i];
    if (ec_setparm(voiceHandle, kCspIds[i], &value) == -1)
      return ErrStore("SPVr", __LINE__), Err_(codes[i], "Could not set %s", kCspNames[i]);
  }
  return true;
}

bool CSPVR::SetIdleCspParams() {
  CT_DEVINFO info{};
  if (dx_getctinfo(voiceHandle, &info) == -1) return VRSTORE(), Err(136, "Could not get CTInfo");
  const int values[] = {info.ct_devfamily == CT_DFDM3 ? 128 : 48, 0, 1, 16384, 0};
  return SetCspParams(values, kRecognitionCodes);
}

bool CSPVR::StopCsp(int code) {
  if (ec_stopch(voiceHandle, kStopBoth, 0) == -1) return VRSTORE(), Err(code, "Could not stop CSP streaming");
  return true;
}

// ---- a recognition ----

bool CSPVR::StartRecognition(const char* termDigits) {
  FreeResult();
  if (!SetCspParams(kRecognitionCsp, kRecognitionCodes)) return false;
  DV_TPT tpt{};
  tpt.tp_type = IO_EOT;
  tpt.tp_termno = DX_MAXTIME;
  // This is the largest 16-bit length, about 109 minutes in the default 100 ms units, so in
  // practice the stream ends by StopCsp and not by time.
  tpt.tp_length = 0xFFFF;
  DX_XPB xpb{};
  xpb.wFileFormat = FILE_FORMAT_VOX;
  xpb.wDataFormat = strcasecmp(audioFormat, "alaw") == 0 ? DATA_FORMAT_ALAW : DATA_FORMAT_MULAW;
  xpb.nSamplesPerSec = DRT_8KHZ;
  xpb.wBitsPerSample = 8;
  CloseSaveFile();
  if (audioSave) {
    // A caller's voice: for the owner and group only, and never a FIFO to wait on.
    audioFile = plat::OpenFileCreating(audioFilename, "wb", plat::kCallerDataFileMode);
    if (!audioFile) VRSTORE(), Warn(134, "Could not open audio data file (for audio saving)");
  }
  // Audio left over from an earlier recognition would otherwise reach the detector first.
  recordStream->ClearBuffer();
  // Set before ec_stream because the board's thread may deliver audio before that call returns,
  // and StreamCallback drops whatever comes while the flag is false.
  streaming = true;
  if (ec_stream(voiceHandle, &tpt, &xpb, &CSPVR::CspStreamCallback, kStreamMode) == -1) {
    streaming = false;
    return VRSTORE(), Err(45, "Could not start streaming audio");
  }
  if (DS_VADQ_start(detectorChannel) != DS_VADQ_OK) {
    streaming = false;
    StopCsp(18);
    return VRSTORE(), Err(115, "Cannot initialize SpeechDetector VAD");
  }
  CStream* prompt = nullptr;
  // A recognition without a prompt is valid: the caller's audio is simply listened to.
  if (!GetStream(&prompt) || !prompt) return true;
  if (MediaPlay(*prompt, termDigits)) return promptPlaying = true, true;
  VRSTORE(), ApiErr(41);
  // Undoes the start: new audio is dropped first, then the detector and the board stop and the
  // idle parameters return.
  streaming = false;
  DS_VADQ_stop(detectorChannel);
  StopCsp(18);
  SetIdleCspParams();
  return false;
}

bool CSPVR::StopStreaming() {
  // Cleared first, so that audio still arriving during the stop is dropped. Failures to stop the
  // engine or the board are stored but do not keep the idle parameters from being set. The
  // detector channel is left to the caller.
  streaming = false;
  if (recognition && DS_SP_stop(recognition) != DS_SP_OK) VRSTORE(), ApiErr(17);
  StopCsp(18);
  return SetIdleCspParams();
}

void CSPVR::CloseSaveFile() {
  if (audioFile) std::fclose(audioFile);
  audioFile = nullptr;
}

// ---- the audio path ----

int CSPVR::CspStreamCallback(int handle, char* buffer, unsigned length) {
  CSPVR* dev = DeviceOf(handle);
  // The board gets -1 for an unknown handle or a failed write, and otherwise the full length, even
  // if the buffer took only part of it.
  if (!dev || !dev->StreamCallback(buffer, static_cast<long>(length))) return -1;
  return static_cast<int>(length);
}

// On the board's thread: the audio waits in the buffer for the owner thread.
bool CSPVR::StreamCallback(const char* data, long length) {
  if (!streaming) return true;
  long written = 0;
  if (!recordStream->Write(data, length, &written)) return false;
  if (written < length) VRSTORE(), Warn(114, "CSPVR::StreamCallback, Record stream full");
  // Only the part that went into the buffer is saved, so the file matches what the detector can
  // get.
  if (audioFile && std::fwrite(data, 1, static_cast<size_t>(written), audioFile) != static_cast<size_t>(written))
    VRSTORE(), Warn(135, "Could not write to audio data file (for audio saving)");
  return PostTechMsg(kAudioMsg, 0, 0);
}

void CSPVR::VadCallback(uint32_t, int32_t event, uintptr_t user) {
  auto* dev = reinterpret_cast<CSPVR*>(user);
  // The engine hands back the device as a plain number; a device being destroyed must not take new
  // events.
  if (!dev || dev->destroying) return;
  switch (event) {
    case DS_VADQ_EVENT_TOO_LONG: dev->OnTechEvent(CSPVREvent(0, 1001, dev->GetTechIndex())); break;
    case DS_VADQ_EVENT_END_OF_SENTENCE: dev->OnTechEvent(CSPVREvent(0, 1002, dev->GetTechIndex())); break;
    case DS_VADQ_EVENT_NOTHING_RECORDED: dev->OnTechEvent(CSPVREvent(0, 1003, dev->GetTechIndex())); break;
    case DS_VADQ_EVENT_DATA_READY: dev->PostTechMsg(kSpeechMsg, 0, 0); break;
    default: break;
  }
}

bool CSPVR::OnTechMsg(int n, WPARAM, LPARAM) {
  if (n == kAudioMsg) {
    if (!streaming) return true;
    static thread_local unsigned char block[kAnalyzeBlock];
    long read = 0;
    bool end = false;
    // One read may take the audio of several messages, so a later message can find nothing, which
    // is no error.
    if (!recordStream->Read(block, kAnalyzeBlock, kAnalyzeBlock, &read, &end) || read <= 0) return true;
    if (DS_VADQ_analyze(detectorChannel, block, static_cast<uint32_t>(read)) != DS_VADQ_OK) {
      VRSTORE(), Err(106, "Could not analyze audio data");
      StopStreaming();
      // Left running, the detector would refuse the next recognition's start.
      DS_VADQ_stop(detectorChannel);
      return false;
    }
    return true;
  }
  if (n == kSpeechMsg) {
    if (promptPlaying) {
      // Cleared at the first speech block even if the prompt may play on, so the stop is tried
      // once per prompt and not for each block.
      promptPlaying = false;
      if (haltPromptOnUtterance && dx_stopch(voiceHandle, EV_ASYNC) == -1)
        VRSTORE(), Err(110, "Could not stop prompt play");
    }
    unsigned char speech[kSpeechBlock];
    // Goes in as the room in the array and comes back as the bytes delivered.
    uint32_t length = kSpeechBlock;
    const DS_RESULT r = DS_VADQ_getAudioData(detectorChannel, speech, &length);
    if (r == DS_VADQ_NO_DATA) return true;
    if (r != DS_VADQ_OK) return VRSTORE(), Err(111, "Could not retrieve audio data");
    length = std::min(length, kSpeechBlock);
    if (DS_SP_putAudioData(recognition, speech, length) != DS_SP_OK)
      return VRSTORE(), Err(42, "Could not send audio data to VR engine: %d", static_cast<int>(length));
    return true;
  }
  return VRSTORE(), Err(132, "Unexpected TechMsg Type=%d\n", n);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE
