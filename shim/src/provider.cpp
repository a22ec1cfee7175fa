// The provider's life: creation, Open with its configuration, the channel,
// and the operations answered from the provider's own state.
#include "provider.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "channels.h"
#include "host.h"
#include "report.h"
#include "vendor/srl.h"

namespace {

constexpr const char* kDebugLevelEntry = "audio.Dialogic_Orvel.DebugLevel";
constexpr int kPlayBufferBytes = 131072;
constexpr int kRecordBufferBytes = 8192;
constexpr int kPlaybackChunkMs = 100;
// The same two formats StartPlayback accepts; any other is refused there when a prompt starts, not
// in Open.
constexpr AudioFormat kSupportedFormats[] = {{8000, 8, AUDIO_ENCODING_MULAW}, {8000, 8, AUDIO_ENCODING_ALAW}};

}  // namespace

CDialogicAudioProvider::CDialogicAudioProvider() : AudioProviderInfo(kProviderName) {}

// Play and recording are stopped while the channel is still open, because stopping needs its
// handle. CloseChannel then waits for callbacks still using this object before its members go
// away.
CDialogicAudioProvider::~CDialogicAudioProvider() {
  int played = 0;
  StopPlayback(&played);
  StopRecording();
  if (m_open) CloseChannel();
}

// May be called again on an open provider: name, format and debug level are taken anew and both
// buffers are emptied, but the channel already open is kept. The format is stored before the
// channel name is checked, so it changes even when the call then fails.
NuanceStatus CDialogicAudioProvider::Open(const char* channel, const AudioFormat* format,
                                          const AudioProviderParameter* parameters, int) {
  if (format) m_format = *format;
  if (!channel || !*channel) return NUANCE_AUDIO_OPEN_FAILED;
  std::snprintf(m_channelName, sizeof m_channelName, "%s", channel);
  // The list ends at the entry with a null name. Any entry other than the debug level fails the
  // whole Open, though a level already requested stays in force.
  for (const AudioProviderParameter* p = parameters; p && p->name; ++p) {
    if (strcasecmp(p->name, kDebugLevelEntry) != 0) return NUANCE_BAD_CONFIGURATION;
    RequestDebugLevel(std::atoi(p->value ? p->value : ""));
  }
  // Setting the same size again succeeds, which lets a repeated Open pass; Reset then drops audio
  // left from before.
  if (!m_playBuffer.SetBufferSize(kPlayBufferBytes) || !m_recordBuffer.SetBufferSize(kRecordBufferBytes) ||
      !m_playBuffer.Reset() || !m_recordBuffer.Reset())
    return NUANCE_AUDIO_OPEN_FAILED;
  if (m_open) return NUANCE_OK;
  if (m_channel >= 0) CloseChannel();
  if (!OpenChannel()) return NUANCE_AUDIO_OPEN_FAILED;
  m_open = true;
  return NUANCE_OK;
}

bool CDialogicAudioProvider::OpenChannel() {
  BindHostOnce();
  const int handle = dx_open(m_channelName, 0);
  if (handle < 0) return false;
  // The provider enters the map before the handlers are enabled, so that the first event already
  // finds it.
  shim::AddProvider(handle, this, &m_users);
  if (shim::MarkHandlers(handle)) {
    sr_enbhdlr(handle, TDX_PLAY, &StaticEventHandler);
    sr_enbhdlr(handle, TDX_CST, &StaticEventHandler);
  }
  // Each handle has its own event mask: digits reach this one only when asked.
  dx_setevtmsk(handle, DM_DIGITS);
  m_channel = handle;
  return true;
}

// The handlers go with the handle: the board may give its number to another
// channel, whose provider must enable its own.
void CDialogicAudioProvider::CloseChannel() {
  // Comes first: once it returns, no callback uses the provider and new ones cannot find it. It
  // must not be reached from a callback that holds a ProviderRef to this provider, since it would
  // wait for that very use to end.
  shim::RemoveProvider(m_channel, m_users);
  if (shim::UnmarkHandlers(m_channel)) {
    sr_dishdlr(m_channel, TDX_PLAY, &StaticEventHandler);
    sr_dishdlr(m_channel, TDX_CST, &StaticEventHandler);
  }
  dx_close(m_channel);
  m_channel = -1;
  m_open = false;
}

NuanceStatus CDialogicAudioProvider::GetName(char* buffer, int size) {
  if (!buffer || size <= 0) return NUANCE_BUFFER_TOO_SMALL;
  std::snprintf(buffer, size, "%s", m_channelName);
  // An 8-character name needs a size of 9; with 8, the buffer gets the first 7 characters and a
  // terminator, and the call reports NUANCE_BUFFER_TOO_SMALL.
  return static_cast<int>(std::strlen(m_channelName)) >= size ? NUANCE_BUFFER_TOO_SMALL : NUANCE_OK;
}

NuanceStatus CDialogicAudioProvider::GetFormat(AudioFormat* format) {
  *format = m_format;
  return NUANCE_OK;
}

const AudioFormat* CDialogicAudioProvider::GetSupportedFormats(int* count) {
  *count = static_cast<int>(std::size(kSupportedFormats));
  return kSupportedFormats;
}

// The callback runs inside ServiceEvents, on the thread that calls it; a null callback turns the
// notice off.
NuanceStatus CDialogicAudioProvider::SetPlaybackDoneCallback(AudioPlaybackDoneCallback callback, void* data) {
  m_playDoneCallback = callback;
  m_playDoneData = data;
  return NUANCE_OK;
}

NuanceStatus CDialogicAudioProvider::SetDigitCallback(AudioDigitCallback callback, void* data) {
  m_digitCallback = callback;
  m_digitData = data;
  return NUANCE_OK;
}

// No limit of our own on what the client buffers ahead.
NuanceStatus CDialogicAudioProvider::GetPlaybackBuffering(int* maxBytes, int* chunkMs) {
  *maxBytes = -1;
  *chunkMs = kPlaybackChunkMs;
  return NUANCE_OK;
}

NuanceStatus CDialogicAudioProvider::GetLineStatus(int* state, int* cause) {
  *state = *cause = -1;
  return NUANCE_UNSUPPORTED_OPERATION;
}

NuanceStatus CDialogicAudioProvider::GetRecordingLevels(int* peak, int* average) {
  *peak = *average = -1;
  return NUANCE_UNSUPPORTED_OPERATION;
}

// Called when a prompt starts, so digits not yet delivered by then are not taken as an answer to
// it.
void CDialogicAudioProvider::EmptyDigits() {
  std::lock_guard guard(m_digitMutex);
  m_digits[0] = '\0';
}
