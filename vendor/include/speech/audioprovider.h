// The recognition client's audio providers ("RCAPI.DLL"): the base class a
// provider library derives from, its table of operations and the entry the
// client looks up. Our own declarations of the client's interface, shared by
// the providers we build and by the simulated client that loads them.
//
// The client loads the provider "P" named by its "audio.Provider" setting
// from the library "apP.dll" and calls its entry "PLoadMethods" with the
// name it asked for; the provider it gets is freed through its release slot.
// The virtual operations keep the order of the client's table: the client
// calls them by position, so an operation is never added, removed or moved.
#pragma once

#include <atomic>

#include "speech/rcapi.h"

// Status values of the provider operations (the client's own numbers).
constexpr NuanceStatus NUANCE_OUT_OF_MEMORY = 2;
constexpr NuanceStatus NUANCE_BAD_CONFIGURATION = 38;       // an entry of Open's list the provider does not take
constexpr NuanceStatus NUANCE_BAD_PARAMETER = 46;           // a parameter name or value the provider does not take
constexpr NuanceStatus NUANCE_UNSUPPORTED_OPERATION = 59;
constexpr NuanceStatus NUANCE_UNKNOWN_PROVIDER = 96;        // the entry was asked for another provider
constexpr NuanceStatus NUANCE_AUDIO_OPEN_FAILED = 98;
constexpr NuanceStatus NUANCE_AUDIO_FAILED = 101;           // a channel or buffer operation failed
constexpr NuanceStatus NUANCE_AUDIO_WRONG_STATE = 102;      // not allowed in the current state

// Encodings of AudioFormat.
constexpr int AUDIO_ENCODING_MULAW = 1;
constexpr int AUDIO_ENCODING_ALAW = 2;

struct AudioFormat {
  int samplesPerSecond;
  int bitsPerSample;
  int encoding;
};

// One configuration entry of Open's list; the list ends with a null name.
struct AudioProviderParameter {
  const char* name;
  const char* value;
};

// Called with -1 once a playback has played out.
typedef void (*AudioPlaybackDoneCallback)(void* data, int status);
// Called with the DTMF digits collected since the last call.
typedef void (*AudioDigitCallback)(void* data, const char* digits);

class AudioProviderInfo;
typedef int (*AudioProviderRelease)(AudioProviderInfo* provider);
// The entry "<provider>LoadMethods": sets *provider, or null with a failure.
typedef NuanceStatus (*AudioProviderLoadMethods)(AudioProviderInfo** provider, const char* name);

class AudioProviderInfo {
 public:
  explicit AudioProviderInfo(const char* name) : m_name(name) {}
  AudioProviderInfo(const AudioProviderInfo&) = delete;
  AudioProviderInfo& operator=(const AudioProviderInfo&) = delete;

  const char* ProviderName() const { return m_name; }
  // Set by the entry; the client frees the provider through it.
  AudioProviderRelease release = nullptr;
  // The client notes each playback's start and end here; QueryPlaybackDone
  // answers from it.
  void SetPlaybackDone(bool done) { m_playbackDone = done; }

  virtual ~AudioProviderInfo() = default;
  virtual NuanceStatus Open(const char* channel, const AudioFormat* format, const AudioProviderParameter* parameters,
                            int reserved) = 0;
  virtual NuanceStatus SetInputGain(int level) = 0;
  virtual NuanceStatus SetOutputGain(int level) = 0;
  virtual NuanceStatus SetEchoCancellation(int on) = 0;
  virtual NuanceStatus SetBargeInSensitivity(int level) = 0;
  virtual NuanceStatus SetSilenceCompression(int on) = 0;
  virtual NuanceStatus SelectInput(const char* device, int channel) = 0;
  virtual NuanceStatus SetIdleTimeout(int ms) = 0;
  virtual NuanceStatus ConnectTo(const char* device, int mode) = 0;
  virtual NuanceStatus SetIntParameter(const char* name, int value, int flags) = 0;
  virtual NuanceStatus SetParameter(const char* name, const char* value) = 0;
  virtual NuanceStatus SetFloatParameter(const char* name, double value) = 0;
  virtual NuanceStatus GetParameter(const char* name, char* value, unsigned size) = 0;
  virtual NuanceStatus GetIntParameter(const char* name, int* value) = 0;
  virtual NuanceStatus GetFloatParameter(const char* name, double* value) = 0;
  virtual NuanceStatus GetName(char* buffer, int size) = 0;
  virtual NuanceStatus GetFormat(AudioFormat* format) = 0;
  virtual NuanceStatus IsFullDuplex(int* fullDuplex) = 0;
  virtual NuanceStatus StartRecording(int* first, int* second) = 0;
  virtual NuanceStatus ReadRecording(char* buffer, int size, int* count, int reserved) = 0;
  virtual NuanceStatus StopRecording() = 0;
  virtual NuanceStatus StartPlayback(int* first, int* second) = 0;
  virtual NuanceStatus WritePlayback(const char* data, int length, int reserved, int* accepted) = 0;
  virtual NuanceStatus EndPlayback() = 0;
  virtual NuanceStatus QueryPlaybackDone(int* done) {
    *done = m_playbackDone ? 1 : 0;
    return NUANCE_OK;
  }
  virtual NuanceStatus StopPlayback(int* played) = 0;
  virtual NuanceStatus SetPlaybackDoneCallback(AudioPlaybackDoneCallback callback, void* data) = 0;
  virtual NuanceStatus GetPlaybackBuffering(int* maxBytes, int* chunkMs) = 0;
  virtual NuanceStatus ServiceEvents() = 0;
  virtual NuanceStatus GetClockOffset(int* ms) = 0;
  virtual NuanceStatus PlayTone(int tone) = 0;
  virtual NuanceStatus SendDigits(const char* digits) = 0;
  virtual NuanceStatus SetHookState(int offHook) = 0;
  virtual NuanceStatus Flash(int ms) = 0;
  virtual NuanceStatus GetHookState(int* offHook) = 0;
  virtual NuanceStatus GetLineStatus(int* state, int* cause) = 0;
  virtual NuanceStatus AnswerCall() = 0;
  virtual NuanceStatus PrepareForCall() = 0;
  virtual NuanceStatus PlaceCall(const char* number, int timeoutMs) = 0;
  virtual NuanceStatus TransferCall(const char* number, int mode) = 0;
  virtual NuanceStatus JoinConference(const char* conference, int mode) = 0;
  virtual NuanceStatus RecordToFile(const char* path, int maxMs) = 0;
  virtual NuanceStatus PlayFile(const char* path, int flags) = 0;
  virtual NuanceStatus GetCallerId(char* buffer, int size) = 0;
  virtual NuanceStatus SetDigitCallback(AudioDigitCallback callback, void* data) = 0;
  virtual NuanceStatus GetDtmfMode(int* mode) = 0;
  virtual NuanceStatus KeepAlive() = 0;
  virtual NuanceStatus GetRecordingLevels(int* peak, int* average) = 0;
  virtual NuanceStatus SetToneCallback(void (*callback)(void* data, int tone), void* data) = 0;
  virtual NuanceStatus SetLineStateCallback(void (*callback)(void* data, int state), void* data) = 0;
  virtual NuanceStatus Synchronize() = 0;
  virtual NuanceStatus MuteInput(int on) = 0;
  virtual NuanceStatus SetRecordingDoneCallback(void (*callback)(void* data, int status), void* data) = 0;
  virtual NuanceStatus SupportsDigits(int* supported) = 0;
  virtual int InterfaceVersion() = 0;
  virtual const AudioFormat* GetSupportedFormats(int* count) = 0;
  virtual NuanceStatus GetOptions(int* flags) = 0;

 private:
  const char* m_name;
  std::atomic<bool> m_playbackDone{false};
};
