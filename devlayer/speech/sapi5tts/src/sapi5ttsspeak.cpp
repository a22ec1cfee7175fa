// CSapi5TTS: a speak from its start to the end of the media play, the
// voice's audio, reset and abort, and the progress in characters.
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"
#include "sapi5ttsoutput.h"
#include "velim/bufferedstream.h"
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/sapi5tts.h"
#include "velim/sapittsaudio.h"

// Carries a speak from text or file to played audio. PrepareSpeak() clears the previous speak and
// posts a message, on which the voice is started asynchronously. The voice then delivers its audio
// through WriteAudio() into m_pAudioStream, and the media play starts once that buffer is half
// full or, for short speech, at the end of input. The end of the play either completes the speak
// or, if the voice was not finished, stops it and builds a new voice. The position map ties byte
// offsets in the audio to character positions in the text, under its own lock.
#define SAPI5STORE() ErrStore("Sapi5TTS", __LINE__)

using namespace sapitts;

namespace {
// Counted in bytes of audio, like the keys of the position map.
constexpr long kPruneDistance = 65536;
constexpr DWORD kSpeakText = SPF_ASYNC | SPF_PURGEBEFORESPEAK;
constexpr DWORD kSpeakFile = SPF_ASYNC | SPF_PURGEBEFORESPEAK | SPF_IS_FILENAME;
constexpr DWORD kDropQueued = SPF_PURGEBEFORESPEAK | SPF_IS_NOT_XML;
}  // namespace

// Picks how the text reaches the voice: by file name, or read into memory with or without
// conversion to Unicode. A stream that is neither a file nor memory returns true with all three
// flags false, so the caller has to look at the flags as well as the result.
bool CSapi5TTS::ChooseSpeakMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                                CDataFormat& deviceFormat) {
  *handle = *memory = *convert = false;
  long start = 0, length = 0, count = 0;
  // Only a file spoken from its first byte to its last can go by name, because the voice opens it
  // itself and knows nothing of a range. With length 1000 and byte count 400 the stream is read
  // into memory instead.
  if (stream->IsFile() && stream->GetStartPos(&start, UNITS_Bytes) && start == 0 &&
      stream->GetLength(&length, UNITS_Bytes) && stream->GetByteCount(&count) && length == count) {
    *handle = true;
    return true;
  }
  if (!stream->IsFile() && !stream->IsMemory()) return true;
  CDataFormat format;
  if (!stream->GetFormat(&format) || !stream->GetByteCount(&count)) return false;
  *memory = true;
  // Ends up as a number of characters: 200 bytes of Unicode give 100, while 200 bytes of another
  // coding stay 200, as each is taken to become one 16-bit character.
  m_lTextLength = count;
  if (format.GetCoding() == CODING_Unicode) {
    m_lTextLength /= 2;
    return true;
  }
  *convert = true;
  return deviceFormat.Set(CODING_Unicode, format.GetSamplesPerSecond(), 16, format.GetChannelCount());
}

bool CSapi5TTS::DoSpeakHandle(const char* termDigits) { return PrepareSpeak(termDigits, kMsgSpeakFile); }
bool CSapi5TTS::DoSpeakMemory(const char* termDigits) { return PrepareSpeak(termDigits, kMsgSpeakText); }

// Everything left from the previous speak has to go before the message is posted, since handling
// that message lets the voice begin to write.
bool CSapi5TTS::PrepareSpeak(const char* termDigits, TechMsg msg) {
  m_bPlayStarted = false;
  if (!m_pAudioStream || !m_pAudioStream->ResetBuffer()) return false;
  {
    std::lock_guard guard(m_PositionLock);
    // Lies below every real position, so that a first word at position 0 still counts as progress
    // in WriteAudio().
    m_lHighestPosition = -1;
    m_PositionMap.clear();
  }
  // The digits are copied because the play that needs them starts later, from another message or
  // at the end of input. Null becomes an empty string, and a text longer than the field is cut.
  std::snprintf(m_szTermDigits, sizeof m_szTermDigits, "%s", termDigits ? termDigits : "");
  return PostTechMsg(static_cast<unsigned char>(msg), 0, 0);
}

// The posted half of the speak: the first two messages start the voice, the third starts the play
// once WriteAudio() has buffered enough.
bool CSapi5TTS::OnTechMsg(int n, WPARAM, LPARAM) {
  switch (n) {
    case kMsgSpeakText: return SpeakText();
    case kMsgSpeakFile: return SpeakFile();
    case kMsgStartPlay: return MediaPlay(*m_pAudioStream, m_szTermDigits);
    default: return SAPI5STORE(), Err(44, "CSapi5TTS::OnTechMsg received an unknown tech msg %d", n);
  }
}

bool CSapi5TTS::SpeakText() {
  CStream* stream = nullptr;
  if (!GetStream(&stream)) return false;
  // The additional element leaves room for the terminator even when the read fills the whole
  // length.
  std::vector<char16_t> text(static_cast<std::size_t>(m_lTextLength) + 1, u'\0');
  long got = 0;
  bool end = false;
  const long bytes = m_lTextLength * 2;
  // An empty text skips the read; got stays 0 and the voice receives an empty string.
  if (bytes > 0 && !stream->Read(text.data(), bytes, bytes, &got, &end)) return false;
  // Ends the text at what was really read: 8 of 10 bytes put the zero at index 4.
  text[static_cast<std::size_t>(got / 2)] = u'\0';
  // Returns before the speech is made, because of SPF_ASYNC; success here means only that the
  // voice accepted the text.
  const HRESULT hr = m_pVoice->Speak(text.data(), kSpeakText, nullptr);
  if (SUCCEEDED(hr)) return true;
  SetState(DEVSTATE_Idle, false, __FILE__, __LINE__);
  return SAPI5STORE(), Err(39, "Could not Speak, HRESULT=%d, CODE=%d", hr, hr & 0xFFFF);
}

bool CSapi5TTS::SpeakFile() {
  CStream* stream = nullptr;
  char* name = nullptr;
  bool writing = false;
  if (!GetStream(&stream) || !stream->GetFileName(&name, &writing) || !name) return false;
  char full[4096];
  // The voice gets an absolute path, so the name does not depend on how it resolves relative ones.
  // realpath() also fails if the file does not exist.
  if (!realpath(name, full)) return SAPI5STORE(), Err(64, "GetFullPath failed");
  const std::u16string wide = plat::Utf8ToU16(full);
  if (FAILED(m_pVoice->Speak(wide.c_str(), kSpeakFile, nullptr))) {
    SetState(DEVSTATE_Idle, false, __FILE__, __LINE__);
    return SAPI5STORE(), Err(43, "Could not speak from file '%s'", full);
  }
  return true;
}

// Voice thread. Blocks while the buffer is full and the device speaks.
bool CSapi5TTS::WriteAudio(const void* data, long size, long* written) {
  *written = 0;
  // Once the stream has ended, by the voice finishing or by StopVoice(), further audio is dropped
  // and reported as success.
  if (m_pAudioStream->IsEndOfStreamSet()) return true;
  SPVOICESTATUS status{};
  // Without a status only the progress entry is lost; the audio itself is still written.
  if (FAILED(m_pVoice->GetStatus(&status, nullptr))) {
    SAPI5STORE(), Err(28, "Could not get voice status");
  } else {
    long total = 0;
    if (!m_pAudioStream->GetTotalWrittenCount(&total)) return false;
    std::lock_guard guard(m_PositionLock);
    // Records an entry only when the voice has moved on to a later word. If 4000 bytes were
    // written before this chunk and the word starts at character 12, the map gets 4000 -> 12.
    if (static_cast<long>(status.ulInputWordPos) > m_lHighestPosition) {
      m_lHighestPosition = static_cast<long>(status.ulInputWordPos);
      m_PositionMap[total] = m_lHighestPosition;
    }
  }
  std::lock_guard guard(m_WriteLock);
  const auto* bytes = static_cast<const unsigned char*>(data);
  long copied = 0;
  // A full buffer takes only part of the data: of 1000 bytes perhaps 600 now, and the other 400
  // are offered after a sleep. Leaving the Speaking state ends the wait, so a stop is not held up
  // by a buffer that nobody empties.
  while (copied < size && GetState() == DEVSTATE_Speaking) {
    long n = 0;
    if (!m_pAudioStream->Write(bytes + copied, size - copied, &n)) {
      *written = copied;
      return false;
    }
    copied += n;
    if (copied < size) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_pAudioStream->IsEndOfStreamSet()) return true;
  }
  *written = copied;
  if (!m_bPlayStarted && GetState() == DEVSTATE_Speaking) {
    long buffered = 0;
    // Half a buffer is collected before the play starts, to give it a reserve: with a size of
    // 16000 the play begins at 8000 bytes.
    if (m_pAudioStream->GetBufferDataSize(&buffered) && buffered >= m_lBufferSize / 2) {
      // Set before posting, so that the next chunk does not ask for a second play.
      m_bPlayStarted = true;
      if (!PostTechMsg(kMsgStartPlay, 0, 0)) return false;
    }
  }
  return true;
}

void CSapi5TTS::StaticOnEndOfInput(WPARAM wParam, LPARAM) {
  reinterpret_cast<CSapi5TTS*>(wParam)->OnEndOfInput();
}

// Runs when the voice has read all its input. Marking the end of the stream is what lets
// OnMediaCommandComplete() tell a finished speak from an interrupted one.
void CSapi5TTS::OnEndOfInput() {
  if (!m_pAudioStream) {
    SAPI5STORE(), Err(37, "m_pStream is NULL");
    return;
  }
  long buffered = 0;
  m_pAudioStream->GetBufferDataSize(&buffered);
  // With nothing buffered there is no play whose end could bring the device back to Idle, so it is
  // done here.
  if (buffered == 0 && GetState() == DEVSTATE_Speaking) {
    Warn(170, "The engine has finished without generating any audio.  It might be out of service.");
    SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
    return;
  }
  m_pAudioStream->SetEndOfStream();
  // Speech shorter than half a buffer never reached the threshold in WriteAudio(), so its play
  // starts here, after the end mark is set.
  if (!m_bPlayStarted) {
    m_bPlayStarted = true;
    MediaPlay(*m_pAudioStream, m_szTermDigits);
  }
}

bool CSapi5TTS::OnMediaCommandComplete(bool) {
  const DEVSTATE state = GetState();
  if (state != DEVSTATE_Speaking && state != DEVSTATE_Aborting && state != DEVSTATE_Resetting)
    return SAPI5STORE(), Err(36, "OnMediaCommandComplete in state %s", DevStateToStr(state));
  // If the end mark is missing, the play stopped before the voice did, for instance on a
  // terminating digit, and the voice has to be stopped too.
  if (m_pAudioStream && m_pAudioStream->IsEndOfStreamSet())
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  return DoAbort();
}

// ---- reset and abort ----

bool CSapi5TTS::DoReset() { return StopVoice(true); }
bool CSapi5TTS::DoAbort() { return StopVoice(false); }

// The order matters. The end mark comes first, so that WriteAudio() stops adding data, and then
// the buffer is emptied. Interest in events is removed before the queue is purged, so that the
// purge is not reported as an end of input. Only then is the voice replaced and the device set to
// Idle. The flag reset changes nothing but the error numbers and texts.
bool CSapi5TTS::StopVoice(bool reset) {
  if (!m_pVoice)
    return SAPI5STORE(), reset ? Err(18, "Invalid ISpVoice on resetting") : Err(23, "Invalid ISpVoice on aborting");
  if (!m_pAudioStream)
    return SAPI5STORE(), reset ? Err(19, "Invalid RTStream on resetting") : Err(24, "Invalid RTStream on aborting");
  if (!m_pAudioStream->SetEndOfStream() || !m_pAudioStream->ClearBuffer()) return false;
  if (FAILED(m_pEventSource->SetInterest(0, 0)))
    return SAPI5STORE(), Err(reset ? 21 : 20, "Could not remove interest in events");
  m_pVoice->Speak(u"", kDropQueued, nullptr);
  return RecreateVoice() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// Replaces the voice by a new one with the same token, rate and volume. If any of the three cannot
// be read, the old voice is kept and false is returned.
bool CSapi5TTS::RecreateVoice() {
  ISpObjectToken* token = nullptr;
  long rate = 0;
  uint16_t volume = 0;
  if (FAILED(m_pVoice->GetVoice(&token))) return SAPI5STORE(), Err(50, "Could not get voice");
  bool ok = SUCCEEDED(m_pVoice->GetRate(&rate)) || (SAPI5STORE(), Err(60, "Could not get rate"));
  ok = ok && (SUCCEEDED(m_pVoice->GetVolume(&volume)) || (SAPI5STORE(), Err(61, "Could not get volume")));
  if (ok) {
    // The event source is a second interface on the voice, so both references must go before
    // CreateVoice() fills the members again.
    m_pEventSource->Release();
    m_pEventSource = nullptr;
    m_pVoice->Release();
    m_pVoice = nullptr;
    ok = CreateVoice(true);
  }
  ok = ok && (SUCCEEDED(m_pVoice->SetVolume(volume)) || (SAPI5STORE(), Err(62, "Could not set volume")));
  ok = ok && (SUCCEEDED(m_pVoice->SetRate(rate)) || (SAPI5STORE(), Err(63, "Could not set rate")));
  ok = ok && (SUCCEEDED(m_pVoice->SetVoice(token)) || (SAPI5STORE(), Err(59, "Could not set voice")));
  // GetVoice() handed over a reference, which is given back whether or not the steps above
  // succeeded.
  if (token) token->Release();
  return ok;
}

// ---- progress ----

bool CSapi5TTS::DoGetSpeakElapsedChars(long* chars) {
  *chars = 0;
  // No stream, or an estimate below zero, leaves the answer at 0 characters without being an
  // error.
  const long played = m_pAudioStream ? EstimatePlayedOffset(*m_pAudioStream) : -1;
  if (played < 0) return true;
  std::lock_guard guard(m_PositionLock);
  // The map is sorted by offset, so the last entry not beyond the played offset wins. With 0 -> 0,
  // 4000 -> 12 and 9000 -> 30, a played offset of 5000 gives 12.
  for (const auto& [offset, position] : m_PositionMap) {
    if (offset > played) break;
    *chars = position;
  }
  return true;
}

bool CSapi5TTS::PrunePositions(long readStart) {
  // Keeps the last 65536 bytes before readStart for later progress queries. A readStart of 100000
  // drops entries below 34464; up to 65536 nothing is dropped.
  const long below = readStart - kPruneDistance;
  if (below <= 0) return true;
  std::lock_guard guard(m_PositionLock);
  m_PositionMap.erase(m_PositionMap.begin(), m_PositionMap.lower_bound(below));
  return true;
}
