// Record streaming: the caller's speech from the channel's echo-cancelled
// stream into the record buffer, the client reading it from there. While a
// recording runs the echo canceller and speech settings take streaming values.
#include <cstring>

#include "channels.h"
#include "provider.h"
#include "report.h"
#include "vendor/csp.h"
#include "vendor/csp_parms.h"
#include "vendor/srl.h"

namespace {

constexpr unsigned long kStopReceiving = 2;
// The flags go to ec_stream, so StartRecording returns once the stream is started and the audio
// arrives later through StaticRecordCallback.
constexpr unsigned short kStreamMode = EV_ASYNC | 0x1000;
constexpr const char* kDroppedParameter = "audio.custom.RecordMsecsDropped";
constexpr int kStreamingTapLength = 128;
constexpr int kDm3TapLength = 128;
constexpr int kOtherTapLength = 48;
constexpr int kTapFromFamily = -1;  // the tap length the channel's family wants

// In the order they are set; the echo canceller is switched off, then on.
struct SpeechSetting {
  unsigned long id;
  const char* error;
  int streaming;
  int after;
};
// One table serves both directions: the streaming column when a recording starts, the after column
// when it ends. Some messages have no %d although the value is always passed, which is harmless
// because printf formatting ignores surplus arguments.
constexpr SpeechSetting kSpeechSettings[] = {
    {ECCH_ECHOCANCELLER, "Could not set ECCH_ECHOCANCELLER to %d", 0, 0},
    {ECCH_ECHOCANCELLER, "Could not set ECCH_ECHOCANCELLER to %d", 1, 1},
    {DXCH_EC_TAP_LENGTH, "Could not set DXCH_EC_TAP_LENGTH to %d", kStreamingTapLength, kTapFromFamily},
    {DXCH_BARGEIN, "Could not set DXCH_BARGEIN", 0, 0},
    {ECCH_VADINITIATED, "Could not set ECCH_VADINITIATED", 0, 1},
    {ECCH_XFERBUFFERSIZE, "Could not set ECCH_XFERBUFFERSIZE", 512, 16384},
    {ECCH_NLP, "Could not set ECCH_NLP", 1, 0},
};

uint16_t DataFormatOf(const AudioFormat& format) {
  return format.encoding == AUDIO_ENCODING_ALAW ? DATA_FORMAT_ALAW : DATA_FORMAT_MULAW;
}

}  // namespace

// Stops at the first parameter the board refuses and leaves the earlier rows set. tapLength
// matters only for a row holding kTapFromFamily, which today is the tap length in the after
// column.
bool CDialogicAudioProvider::ApplySpeechSettings(bool streaming, int tapLength) {
  for (const SpeechSetting& s : kSpeechSettings) {
    int value = streaming ? s.streaming : s.after;
    if (value == kTapFromFamily) value = tapLength;
    if (ec_setparm(m_channel, s.id, &value) != 0) {
      SHIM_ERROR(s.error, value);
      return false;
    }
  }
  return true;
}

// A call during a recording is refused with both outputs at -1. The recording flag goes up last,
// so after any failure ReadRecording goes on refusing.
NuanceStatus CDialogicAudioProvider::StartRecording(int* first, int* second) {
  *first = *second = -1;
  if (m_recording) return NUANCE_AUDIO_WRONG_STATE;
  *second = 100;
  m_recordXpb = DX_XPB{FILE_FORMAT_VOX, DataFormatOf(m_format), DRT_8KHZ, 8};
  m_recordBuffer.Reset();
  EmptyDigits();
  // m_streaming can outlive a recording: StopRecording clears m_recording first and keeps this
  // flag when the board refuses to stop the stream. The old stream has to end before a new one
  // starts.
  if (m_streaming) {
    if (ec_stopch(m_channel, kStopReceiving, EV_SYNC) != 0)
      return SHIM_ERROR("Could not kill prior streaming audio"), NUANCE_AUDIO_FAILED;
    m_streaming = false;
  }
  if (!m_speechSettingsChanged) {
    // Raised before the first parameter is set, so that StopRecording also restores a table that
    // was only partly applied.
    m_speechSettingsChanged = true;
    if (!ApplySpeechSettings(true, kStreamingTapLength))
      return SHIM_ERROR("Could not enable CSP Parameters"), NUANCE_AUDIO_FAILED;
  }
  if (ec_stream(m_channel, nullptr, &m_recordXpb, &StaticRecordCallback, kStreamMode) != 0)
    return NUANCE_AUDIO_FAILED;
  m_streaming = true;
  m_recording = 1;
  return NUANCE_OK;
}

NuanceStatus CDialogicAudioProvider::ReadRecording(char* buffer, int size, int* count, int) {
  *count = 0;
  if (!m_recording) return NUANCE_AUDIO_WRONG_STATE;
  bool empty = true;
  return m_recordBuffer.Read(buffer, size, count, &empty) ? NUANCE_OK : NUANCE_AUDIO_FAILED;
}

NuanceStatus CDialogicAudioProvider::StopRecording() {
  // Cleared before anything can fail, so reads are refused even when the stream could not be
  // stopped. A stop without a recording is no error.
  m_recording = 0;
  if (m_streaming) {
    if (ec_stopch(m_channel, kStopReceiving, EV_SYNC) != 0)
      return SHIM_ERROR("Could not kill streaming of audio"), NUANCE_AUDIO_FAILED;
    m_streaming = false;
  }
  if (!m_speechSettingsChanged) return NUANCE_OK;
  CT_DEVINFO info{};
  // The family decides the tap length to restore. Without it the streaming values stay and the
  // flag stays up, so a later stop tries again.
  if (dx_getctinfo(m_channel, &info) != 0) return SHIM_ERROR("Could not get CTInfo"), NUANCE_OK;
  m_speechSettingsChanged = false;
  // A refused setting is reported by ApplySpeechSettings but does not fail the stop, because the
  // stream has already ended.
  ApplySpeechSettings(false, info.ct_devfamily == CT_DFDM3 ? kDm3TapLength : kOtherTapLength);
  return NUANCE_OK;
}

// Dropped audio is only warned about, never counted.
NuanceStatus CDialogicAudioProvider::GetParameter(const char* name, char* value, unsigned size) {
  if (value) std::memset(value, 0, size);
  if (!name || std::strcmp(name, kDroppedParameter) != 0) return NUANCE_BAD_PARAMETER;
  // Needs room for the digit and the terminator: a size of 1 gives an empty string and still
  // NUANCE_OK.
  if (value && size > 1) value[0] = '0';
  return NUANCE_OK;
}

// The board passes only its device handle, so the instance is looked up by it. Every failed lookup
// is reported and answered with -1.
int CDialogicAudioProvider::StaticRecordCallback(int device, char* data, unsigned length) {
  shim::ProviderRef provider;
  switch (shim::FindProvider(device, &provider)) {
    case shim::Lookup::Found: return provider->TakeRecorded(data, static_cast<int>(length));
    case shim::Lookup::Unknown: SHIM_ERROR("Streaming audio data from unknown device handle %d", device); break;
    case shim::Lookup::NoProvider: SHIM_ERROR("StaticRecordCallback could not find audio provider instance"); break;
    case shim::Lookup::Failed: SHIM_ERROR("Exception thrown in StaticRecordCallback"); break;
  }
  return -1;
}

// The board never waits for the client: what does not fit is lost.
int CDialogicAudioProvider::TakeRecorded(char* data, int length) {
  // If 512 bytes arrive and 200 fit, 312 are lost with a warning and 512 is still returned. Only a
  // failed Write gives -1.
  int taken = 0;
  if (!m_recordBuffer.Write(data, length, &taken)) return -1;
  if (taken < length) SHIM_WARNING("Record buffer full, some data lost");
  return length;
}
