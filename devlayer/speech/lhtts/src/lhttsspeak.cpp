// CLHTts: a speak from the text stream to the media partner, the engine's
// callbacks, abort, and speed and volume.
#include <chrono>
#include <cstring>
#include <thread>

#include "lhtts.h"
#include "velim/stream.h"

#define LHSTORE() ErrStore("LHTts", __LINE__)

namespace {

// Speed and volume share these limits.
constexpr uint16_t kMinLevel = 1, kMaxLevel = 9;
constexpr auto kFullBufferPause = std::chrono::milliseconds(1);

}  // namespace

// Text is always handed over as a stream handle, never as memory. The device format is filled in
// only when a conversion to 8-bit ASCII is needed, keeping the stream's rate and channel count;
// otherwise it stays untouched.
bool CLHTts::ChooseSpeakMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& deviceFormat) {
  CDataFormat format;
  if (!stream->GetFormat(&format)) return false;
  *handle = true;
  *memory = false;
  *convert = format.GetCoding() != CODING_ASCII;
  if (*convert) deviceFormat.Set(CODING_ASCII, format.GetSamplesPerSecond(), 8, format.GetChannelCount());
  return true;
}

// Returns as soon as the speak is queued. The buffer and the flags are reset before the post,
// because the engine callbacks read them and would otherwise act on the previous speak, such as a
// mediaDone still set.
bool CLHTts::StartSpeak(const char* termDigits) {
  if (!audioStream->ResetBuffer()) return false;
  mediaStarted = false;
  mediaDone = false;
  playStartWritten = -1;
  std::snprintf(digits, sizeof digits, "%s", termDigits ? termDigits : "");
  queue.Post(kSpeak);
  return true;
}

// The engine calls back through plain functions; app must be the CLHTts object itself, since it is
// cast back unchecked.
TTSRETVAL CLHTts::SourceCallback(void* app, void* buffer, uint32_t size, uint32_t* count) {
  return static_cast<CLHTts*>(app)->OnSource(buffer, size, count);
}

void* CLHTts::DestinationCallback(void* app, uint16_t, void* data, uint32_t size, uint32_t* next) {
  return static_cast<CLHTts*>(app)->OnDestination(data, size, next);
}

// The text, as much as fits; any other answer than success ends the input.
TTSRETVAL CLHTts::OnSource(void* buffer, uint32_t size, uint32_t* count) {
  *count = 0;
  // Once the partner has stopped playing, more text would be synthesised for nobody, so the input
  // is ended early.
  if (mediaDone) return TTS_E_NULL_STRING;
  CStream* text = nullptr;
  long read = 0;
  bool end = false;
  if (!GetStream(&text) || !text->Read(buffer, size, size, &read, &end)) {
    Post(CLHTtsEvent::kSourceFailed, false);
    return TTS_E_NULL_STRING;
  }
  *count = static_cast<uint32_t>(read);
  // The end flag is not consulted: a last read that still brings text answers success, and the
  // following call, reading 0 bytes, ends the input.
  return read == 0 ? TTS_E_NULL_STRING : TTS_SUCCESS;
}

// Audio into the buffered stream, waiting while it is full; the partner's
// play starts once kPlayThreshold bytes wait.
void* CLHTts::OnDestination(void* data, uint32_t size, uint32_t* next) {
  *next = kOutputBufferSize;
  // Empty blocks and audio arriving after the end of the stream are dropped, and the engine still
  // gets a buffer to go on with.
  if (size == 0 || audioStream->IsEndOfStreamSet()) return outputBuffer.data();
  {
    // Held through the whole write, pauses included, and released before the play start is
    // handled. DoAbort does not take this lock itself, so it can end the stream while this loop
    // waits.
    std::lock_guard guard(engineLock);
    const auto* bytes = static_cast<const unsigned char*>(data);
    long done = 0;
    // A write may take only part of the block: if 1000 of 4096 bytes fit, the next round offers
    // the remaining 3096. Leaving the speaking state ends the wait, even with bytes left over.
    while (done < static_cast<long>(size) && GetState() == DEVSTATE_Speaking) {
      long written = 0;
      if (!audioStream->Write(bytes + done, size - done, &written)) {
        Post(CLHTtsEvent::kDestinationFailed, false);
        return nullptr;
      }
      done += written;
      // An end of stream set during the write is expected when the play is over or the speak is
      // being ended; in any other case it counts as a failure.
      if (audioStream->IsEndOfStreamSet()) {
        if (mediaDone || GetState() != DEVSTATE_Speaking) return data;
        Post(CLHTtsEvent::kDestinationFailed, false);
        return nullptr;
      }
      if (done < static_cast<long>(size)) std::this_thread::sleep_for(kFullBufferPause);
    }
  }
  // The play is started once per speak, so later blocks skip the buffer check.
  if (mediaStarted || mediaDone || GetState() != DEVSTATE_Speaking) return data;
  long buffered = 0;
  if (!audioStream->GetBufferDataSize(&buffered)) {
    Post(CLHTtsEvent::kDestinationFailed, false);
    return nullptr;
  }
  // A text whose audio stays below the threshold never starts the play from here.
  if (buffered < kPlayThreshold) return outputBuffer.data();
  // Set before the post, so that a later block cannot ask for a second start.
  mediaStarted = true;
  if (!Post(CLHTtsEvent::kMediaPlayStarted, true)) {
    Post(CLHTtsEvent::kDestinationFailed, false);
    return nullptr;
  }
  return data;
}

bool CLHTts::DoAbort() {
  // The end is set before the buffer is emptied. In the opposite order a waiting OnDestination
  // could fill the freed space again.
  if (!audioStream || !audioStream->SetEndOfStream() || !audioStream->ClearBuffer()) return false;
  // If the engine refuses to stop, the device is set idle here. After a successful stop this
  // function leaves the state alone.
  if (TtsStop(engineHandle) != TTS_SUCCESS) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  return true;
}

// The partner's play has ended: after the whole synthesis the speak is
// complete, before it the play was cut short and the engine is stopped.
bool CLHTts::OnMediaCommandComplete(bool) {
  mediaStarted = false;
  // Set before the state is looked at, so both callbacks stop producing whichever branch follows.
  mediaDone = true;
  const DEVSTATE state = GetState();
  // In these states the speak is already over or being ended, and a second abort must not be
  // started.
  if (state == DEVSTATE_Idle || state == DEVSTATE_Aborting || state == DEVSTATE_Resetting) return true;
  if (audioStream && audioStream->IsEndOfStreamSet()) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  return DoAbort();
}

bool CLHTts::DoGetSpeakElapsedChars(long*) { return LHSTORE(), Err(20, "GetSpeakElapseChars() is not supported"); }

bool CLHTts::DoGetSpeed(int* speed) {
  uint16_t value = 0;
  const TTSRETVAL status = TtsGetParam(engineHandle, TTS_RATE_PARAM, &value);
  if (status != TTS_SUCCESS)
    return LHSTORE(), Err(13, "Couldn't get speed, TtsGetParam(%ld, TTS_RATE_PARAM, %ld)=%s",
                          reinterpret_cast<long>(engineHandle), static_cast<long>(value), StatusText(status));
  *speed = value;
  return true;
}

bool CLHTts::DoSetSpeed(int speed) {
  // Checked before the cast to 16 bits, which would turn 65537 into a valid 1.
  if (speed < kMinLevel || speed > kMaxLevel) return LHSTORE(), Err(25, "Speed should be 1 to 9, was %d", speed);
  const TTSRETVAL status = TtsSetParam(engineHandle, TTS_RATE_PARAM, static_cast<uint16_t>(speed));
  if (status != TTS_SUCCESS)
    return LHSTORE(), Err(14, "Couldn't set speed, TtsSetParam(%ld, TTS_RATE_PARAM, %ld)=%s",
                          reinterpret_cast<long>(engineHandle), static_cast<long>(speed), StatusText(status));
  return true;
}

bool CLHTts::DoGetVolume(int* volume) {
  uint16_t value = 0;
  const TTSRETVAL status = TtsGetParam(engineHandle, TTS_VOLUME_PARAM, &value);
  if (status != TTS_SUCCESS)
    return LHSTORE(), Err(15, "Couldn't get volume, TtsGetParam(%ld, TTS_VOLUME_PARAM, %ld)=%s",
                          reinterpret_cast<long>(engineHandle), static_cast<long>(value), StatusText(status));
  *volume = value;
  return true;
}

bool CLHTts::DoSetVolume(int volume) {
  // As with speed, the check comes before the narrowing cast, so a value outside the range never
  // reaches the engine.
  if (volume < kMinLevel || volume > kMaxLevel)
    return LHSTORE(), Err(26, "Volume should be between 1 and 9, was %d", volume);
  const TTSRETVAL status = TtsSetParam(engineHandle, TTS_VOLUME_PARAM, static_cast<uint16_t>(volume));
  if (status != TTS_SUCCESS)
    return LHSTORE(), Err(16, "Couldn't set volume, TtsSetParam(%ld, TTS_VOLUME_PARAM, %ld)=%s",
                          reinterpret_cast<long>(engineHandle), static_cast<long>(volume), StatusText(status));
  return true;
}
