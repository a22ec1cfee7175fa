// CSapiTTS: feeding the speak's text to the engine in chunks, word
// progress, the end of the media play, reset and abort.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cwctype>

#include "sapiparts.h"
#include "velim/bufferedstream.h"
#include "velim/errors.h"
#include "velim/sapitts.h"

// Feeds the text to the engine a buffer at a time and follows the words as they are spoken.
// DoSpeakMemory clears what the last speak left and sends the first chunks; FeedText sends one
// more on each call until the text ends. The length of every chunk is queued, so TrackWord can
// turn offsets within a chunk into a count over the whole text. The end of the media play or
// StopSpeaking closes the speak, and both mark the text as done.
#define SAPISTORE() ErrStore("SapiTTS", __LINE__)

using namespace sapitts;

namespace {

constexpr UINT kTimerMs = 100;
// Fills two of the three slots in m_aChunkQueue at the start, so one is left for the next feed.
constexpr int kFirstFeedRounds = 2;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsWordChar(char16_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; }

}  // namespace

// Returns how many characters to send. It prefers the last sentence end, then the last break
// between words, and takes the whole text if there is neither. Under two characters it returns -1.
int CSapiTTS::SplitPoint(const char16_t* text, int n) {
  if (n < 2) return -1;
  // Starts one before the last character, since a period can be judged only with the character
  // after it in view. "Hi. It costs 3.14 now" is cut after "Hi.", giving 3.
  for (int i = n - 2; i >= 0; --i)
    if (text[i] == u'.' && !IsDigit(text[i + 1])) return i + 1;
  // A mark between two digits belongs to a number ("3.14", "1,000").
  for (int i = n - 1; i >= 0; --i) {
    const bool inNumber = i > 0 && i + 1 < n && IsDigit(text[i - 1]) && IsDigit(text[i + 1]);
    // For "cost 1,000 eur" the last break is the blank at index 10, so 11 characters go out and
    // "eur" waits for the next round.
    if (!IsWordChar(text[i]) && !inNumber) return i + 1;
  }
  return n;
}

bool CSapiTTS::DoSpeakMemory(const char* termDigits) {
  m_iPendingMarkPos = -1;
  m_iLastBookmarkPos = 0;
  if (m_pBookmarkFifo) m_pBookmarkFifo->ClearBuffer();
  m_iWordPos = m_iDoneChars = m_iLastWordPos = 0;
  m_aChunkQueue[0] = m_aChunkQueue[1] = m_aChunkQueue[2] = 0;
  m_bTrackWords = true;
  CStream* stream = nullptr;
  if (!GetStream(&stream)) return false;
  // Kept because the play starts later, from the audio routines, when StartPlay passes the digits
  // on. Null becomes an empty string.
  std::snprintf(m_szTermDigits, sizeof m_szTermDigits, "%s", termDigits ? termDigits : "");
  m_iTextUsed = 0;
  m_bTextDone = false;
  // A text that ends within the first round leaves nothing for the second.
  for (int round = 0; round < kFirstFeedRounds && !m_bTextDone; ++round)
    if (!FeedRound()) return m_bTextDone = true, false;
  return true;
}

// After a failed round the text counts as done, so further calls do nothing and succeed.
bool CSapiTTS::FeedText() {
  if (m_bTextDone) return true;
  if (!FeedRound()) return m_bTextDone = true, false;
  return true;
}

// One buffer's worth: read, cut at a split point, hand over, keep the rest.
bool CSapiTTS::FeedRound() {
  CStream* stream = nullptr;
  if (!GetStream(&stream)) return false;
  char16_t* buffer = m_TextBuffer.data();
  // In bytes, less one character for the terminator: an empty buffer of 8192 characters has room
  // for 16382 bytes, or 8191 characters.
  const long room = (m_iTextBufferChars - m_iTextUsed) * 2 - 2;
  long got = 0;
  bool end = false;
  if (room > 0 && !stream->Read(buffer + m_iTextUsed, room, room, &got, &end)) return false;
  const int chars = m_iTextUsed + static_cast<int>(got / 2);
  buffer[chars] = u'\0';
  if (end || room <= 0) m_bTextDone = end;
  // At the end of the text the remainder goes out whole; before that, it is cut where the speech
  // can pause.
  int chunk = chars;
  if (!m_bTextDone) {
    chunk = SplitPoint(buffer, chars);
    if (chunk < 0) return SAPISTORE(), Err(45, "Invalid string length (len < 2)");
  }
  // An empty remainder is not sent, because a length of 0 would look like a free slot in the chunk
  // queue.
  if (chunk > 0 && !SpeakChunk(buffer, chunk)) return false;
  if (!m_bTextDone) {
    // The ranges may overlap, which a forward copy allows here because a chunk of at least one
    // character puts the target ahead of the source.
    std::copy(buffer + chunk, buffer + chars, buffer);
    m_iTextUsed = chars - chunk;
  }
  return true;
}

bool CSapiTTS::SpeakChunk(const char16_t* text, int n) {
  int* slot = std::find(std::begin(m_aChunkQueue), std::end(m_aChunkQueue), 0);
  if (slot == std::end(m_aChunkQueue)) return SAPISTORE(), Err(37, "No room for more text");
  *slot = n;
  // The first chunk starts the timer, and it runs on until the speak ends.
  if (!m_bTimerRunning) {
    if (!SetTechTimer(0, kTimerMs)) return false;
    m_bTimerRunning = true;
  }
  // Set before the engine gets the text, so OnAudioUnClaim finds it even when called from within
  // TextData.
  m_bTextPending = true;
  HRESULT hr = E_FAIL;
  try {
    hr = m_pCentral->TextData(CHARSET_TEXT, TTSDATAFLAG_TAGGED,
                              SDATA{const_cast<char16_t*>(text), static_cast<DWORD>(n * 2)},
                              static_cast<ITTSBufNotifySink*>(m_pBufNotifySink), IID_ITTSBufNotifySink);
  } catch (...) {
    // An exception out of the engine is treated like its general failure.
    hr = E_FAIL;
  }
  struct Known {
    HRESULT hr;
    int code;
    const char* text;
  };
  static const Known kKnown[] = {{E_FAIL, 38, "TTS engine failed"},
                                 {E_INVALIDARG, 39, "TTS engine received a bad argument"},
                                 {E_OUTOFMEMORY, 40, "TTS engine ran out of memory"},
                                 {TTSERR_INVALIDCHAR, 41, "TTS engine encountered a bad character"},
                                 {TTSERR_QUEUEFULL, 42, "TTS engine's queue is full"},
                                 {TTSERR_WAVEDEVICEBUSY, 43, "TTS engine's wave device is busy"}};
  // Only S_OK counts; another success code falls through to the unknown error below.
  if (hr == S_OK) return true;
  for (const Known& k : kKnown)
    if (k.hr == hr) return SAPISTORE(), Err(k.code, "%s", k.text);
  return SAPISTORE(), Err(44, "TTS engine returned unknown error 0x%x", static_cast<unsigned>(hr));
}

bool CSapiTTS::TrackWord(DWORD byteOffset) {
  if (!m_bTrackWords) return true;
  const int p = static_cast<int>(byteOffset / 2);
  // Offsets start again with each chunk, so a smaller one means the next chunk has begun. With
  // chunks of 100 and 80, offset 95 followed by 3 adds 100 to the done count, and 103 characters
  // have elapsed.
  if (p < m_iLastWordPos) {
    m_iDoneChars += m_aChunkQueue[0];
    m_aChunkQueue[0] = m_aChunkQueue[1];
    m_aChunkQueue[1] = m_aChunkQueue[2];
    m_aChunkQueue[2] = 0;
  }
  m_iLastWordPos = m_iWordPos = p;
  return true;
}

bool CSapiTTS::DoGetSpeakElapsedChars(long* chars) {
  *chars = m_iDoneChars + m_iWordPos;
  return true;
}

bool CSapiTTS::OnMediaCommandComplete(bool) {
  // A completion that arrives after the speak was stopped finds another state and is ignored.
  if (GetState() != DEVSTATE_Speaking) return true;
  if (m_bTimerRunning && !KillTechTimer(0)) return false;
  m_bTimerRunning = false;
  // Switched off before the reset, so word notices it may cause leave the elapsed count alone.
  m_bTrackWords = false;
  if (m_pCentral) m_pCentral->AudioReset();
  if (m_pDestNotifySink) m_pDestNotifySink->AudioStop(0);
  m_bPlayStarted = false;
  m_bTextDone = true;
  return StaticOnTechEvent(this, CSapiTTSEvent(true, CSapiTTSEvent::kCommandComplete));
}

bool CSapiTTS::DoReset() { return StopSpeaking() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSapiTTS::DoAbort() { return StopSpeaking() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }

bool CSapiTTS::StopSpeaking() {
  // The timer goes first, so no tick delivers bookmarks while the rest is being stopped.
  if (m_bTimerRunning) KillTechTimer(0);
  m_bTimerRunning = false;
  if (m_pDestNotifySink) m_pDestNotifySink->AudioStop(3);
  if (m_pCentral) m_pCentral->AudioReset();
  m_bPlayStarted = false;
  m_bTextDone = true;
  // Emptied after the engine's reset, so audio that came in during it is thrown away too.
  if (m_pAudioStream) m_pAudioStream->ResetBuffer();
  if (m_pBookmarkFifo) m_pBookmarkFifo->ClearBuffer();
  m_iLastBookmarkPos = 0;
  // A mark already taken from the FIFO would survive clearing it and turn up in the next speak.
  m_iPendingMarkId = m_iPendingMarkPos = -1;
  return true;
}
