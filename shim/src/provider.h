// The audio provider of one voice channel: moves the caller's speech from the
// channel's echo-cancelled stream into the recognition client, the client's
// prompt audio out to the channel, and the caller's digits and the end of each
// playback back to the client.
#pragma once
#include <atomic>
#include <mutex>

#include "fifostream.h"
#include "speech/audioprovider.h"
#include "vendor/voice.h"
#include "vendor/voice_xfer.h"

// The provider's own name: the client asks for it, and its configuration
// entries begin with "audio." and this name.
constexpr const char* kProviderName = "Dialogic_Orvel";

// Serves two sides at once: the client calls the virtual methods, while the board library enters
// through the static callbacks, which find the object by device handle. The two meet in the ring
// buffers, the atomic flags and the digit buffer under its mutex. A prompt goes through
// StartPlayback, WritePlayback and EndPlayback, and its end reaches the client at a later
// ServiceEvents. Open must come first, since it sizes the buffers and opens the channel.
class CDialogicAudioProvider : public AudioProviderInfo {
 public:
  CDialogicAudioProvider();
  ~CDialogicAudioProvider() override;

  NuanceStatus Open(const char* channel, const AudioFormat* format, const AudioProviderParameter* parameters,
                    int reserved) override;
  NuanceStatus SetInputGain(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SetOutputGain(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SetEchoCancellation(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SetBargeInSensitivity(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SetSilenceCompression(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SelectInput(const char*, int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SetIdleTimeout(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus ConnectTo(const char*, int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  // Integer and floating-point settings are refused by any name; the settings there are come as
  // text through SetParameter.
  NuanceStatus SetIntParameter(const char*, int, int) override { return NUANCE_BAD_PARAMETER; }
  NuanceStatus SetParameter(const char* name, const char* value) override;
  NuanceStatus SetFloatParameter(const char*, double) override { return NUANCE_BAD_PARAMETER; }
  NuanceStatus GetParameter(const char* name, char* value, unsigned size) override;
  NuanceStatus GetIntParameter(const char*, int*) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus GetFloatParameter(const char*, double*) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus GetName(char* buffer, int size) override;
  NuanceStatus GetFormat(AudioFormat* format) override;
  NuanceStatus IsFullDuplex(int* fullDuplex) override { return *fullDuplex = 1, NUANCE_OK; }
  NuanceStatus StartRecording(int* first, int* second) override;
  NuanceStatus ReadRecording(char* buffer, int size, int* count, int reserved) override;
  NuanceStatus StopRecording() override;
  // Accepted only in kIdle, and only for 8000 samples a second at 8 bits in mu-law or A-law. A
  // play still running from before is stopped here.
  NuanceStatus StartPlayback(int* first, int* second) override;
  // 'accepted' may be less than 'length' when the buffer is full, and the caller must offer the
  // rest again. The call that brings the buffer to 4096 bytes, about half a second of audio,
  // starts the play.
  NuanceStatus WritePlayback(const char* data, int length, int reserved, int* accepted) override;
  // Starts the play itself if none is running, so a prompt shorter than the start threshold is
  // still heard.
  NuanceStatus EndPlayback() override;
  // Puts the state back to kIdle, so ServiceEvents does not report a stopped prompt as done.
  // 'played' is set to zero, not to an amount.
  NuanceStatus StopPlayback(int* played) override;
  NuanceStatus SetPlaybackDoneCallback(AudioPlaybackDoneCallback callback, void* data) override;
  NuanceStatus GetPlaybackBuffering(int* maxBytes, int* chunkMs) override;
  // The client has to keep calling this: the play-done and digit callbacks are made from here, not
  // from the board's thread.
  NuanceStatus ServiceEvents() override;
  NuanceStatus GetClockOffset(int* ms) override { return *ms = 0, NUANCE_OK; }
  NuanceStatus PlayTone(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SendDigits(const char*) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SetHookState(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus Flash(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  // The output is still written, so a caller that ignores the status reads zero.
  NuanceStatus GetHookState(int* offHook) override { return *offHook = 0, NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus GetLineStatus(int* state, int* cause) override;
  NuanceStatus AnswerCall() override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus PrepareForCall() override { return NUANCE_OK; }
  NuanceStatus PlaceCall(const char*, int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus TransferCall(const char*, int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus JoinConference(const char*, int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus RecordToFile(const char*, int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus PlayFile(const char*, int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus GetCallerId(char*, int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SetDigitCallback(AudioDigitCallback callback, void* data) override;
  NuanceStatus GetDtmfMode(int* mode) override { return *mode = 0, NUANCE_OK; }
  NuanceStatus KeepAlive() override { return NUANCE_OK; }
  NuanceStatus GetRecordingLevels(int* peak, int* average) override;
  NuanceStatus SetToneCallback(void (*)(void*, int), void*) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SetLineStateCallback(void (*)(void*, int), void*) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus Synchronize() override { return NUANCE_OK; }
  NuanceStatus MuteInput(int) override { return NUANCE_UNSUPPORTED_OPERATION; }
  NuanceStatus SetRecordingDoneCallback(void (*)(void*, int), void*) override {
    return NUANCE_UNSUPPORTED_OPERATION;
  }
  NuanceStatus SupportsDigits(int* supported) override { return *supported = 1, NUANCE_OK; }
  int InterfaceVersion() override { return 1; }
  const AudioFormat* GetSupportedFormats(int* count) override;
  NuanceStatus GetOptions(int* flags) override { return *flags = 0, NUANCE_OK; }

  // Called by the board library on its own threads.
  static int StaticRecordCallback(int device, char* data, unsigned length);
  static long StaticEventHandler();
  // Finds the provider by the channel handle that StartPlayback put in m_playIott, and returns -1
  // when the map has none.
  static int StaticSourceRead(int device, char* buffer, unsigned count);
  // Fills the write slot of the I/O table; a play only reads, so a call is reported as an error.
  static int StaticSourceWrite(int device, char* buffer, unsigned count);
  // Answers as if the seek had worked: the ring buffer has no position to move to.
  static long StaticSourceSeek(int device, long offset, int whence);

 private:
  // StartPlayback moves kIdle to kReceiving and EndPlayback moves that to kAllReceived;
  // ServiceEvents, after the play's end, or StopPlayback leads back to kIdle.
  enum PlayState { kIdle = 0, kReceiving = 1, kAllReceived = 2 };
  // Includes the terminator, so Open cuts a channel name after 63 characters.
  static constexpr int kChannelNameSize = 64;
  static constexpr int kDigitBufferSize = 256;

  bool OpenChannel();
  void CloseChannel();
  void EmptyDigits();
  NuanceStatus StartPlay();
  bool SetPlayTransfer();
  // The state decides what a short read means. Asked for 2048 bytes with 500 held, it adds 1548
  // bytes of silence and returns 2048 while the client is sending; once all is received it returns
  // 500, which ends the play.
  int SourceRead(char* buffer, int count);
  int TakeRecorded(char* data, int length);
  void EventHandler();
  void AddDigit(char digit);
  bool ApplySpeechSettings(bool streaming, int tapLength);

  AudioPlaybackDoneCallback m_playDoneCallback = nullptr;
  void* m_playDoneData = nullptr;
  // Atomic because SourceRead tests it on the board's thread while the client's calls change it.
  std::atomic<int> m_playState{kIdle};
  std::atomic<int> m_recording{0};
  AudioDigitCallback m_digitCallback = nullptr;
  void* m_digitData = nullptr;
  AudioFormat m_format{};
  char m_channelName[kChannelNameSize] = {};
  bool m_open = false;
  // Negative while no channel is open; CloseChannel sets it back after closing the handle.
  int m_channel = -1;
  // This and the two structures after it are members, not locals, because the play is started
  // asynchronously and goes on after StartPlay has returned.
  DX_IOTT m_playIott{};
  DV_TPT m_playTpt{};
  DX_XPB m_playXpb{};
  DX_XPB m_recordXpb{};
  // StartPlay sets it before starting the play, not after: the end event comes on another thread,
  // and a late store of true could overwrite the false that event had set.
  std::atomic<bool> m_playing{false};
  // Set by the end event and cleared in StartPlayback after any earlier play is stopped, so that
  // play's end is not taken for the new prompt's.
  std::atomic<bool> m_playDone{false};
  bool m_streaming = false;
  // Filled by WritePlayback and drained by SourceRead on the board's thread. Its 131072 bytes hold
  // about 16 seconds at 8000 bytes a second.
  CFifoStream m_playBuffer;
  CFifoStream m_recordBuffer;
  // Guards m_digits, which the board's thread extends and the client's calls empty.
  std::mutex m_digitMutex;
  char m_digits[kDigitBufferSize] = {};
  bool m_firstAudioSeen = false;
  bool m_speechSettingsChanged = false;
  // Callbacks of the board library using this provider right now.
  std::atomic<int> m_users{0};
};
