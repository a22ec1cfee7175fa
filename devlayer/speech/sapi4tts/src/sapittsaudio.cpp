// CSapiTTS: the audio object's routines (audio in, the play's start, the
// played position), bookmarks and the 100 ms timer.
#include <algorithm>
#include <cstring>

#include "com/classreg.h"
#include "platform/process.h"
#include "sapiparts.h"
#include "velim/bufferedstream.h"
#include "velim/errors.h"
#include "velim/sapitts.h"
#include "velim/sapittsaudio.h"
#include "velim/streammgr.h"
#include "velim/waveformat.h"

// Takes the engine's audio into the buffered stream, starts the media play, and tells the engine
// how far the play has come. OnAudioClaim opens an utterance, OnAudioDataSet fills the stream, and
// OnAudioUnClaim marks its end once the text is used up. Bookmarks wait in a FIFO with the count
// of audio written before them, and the timer delivers them when the played position gets there. A
// flush empties the stream and delivers the waiting marks at once.
#define SAPISTORE() ErrStore("SapiTTS", __LINE__)

using namespace sapitts;

namespace {
constexpr long kBookmarkRecord = 8;
constexpr long kMarksPerBufferShare = 50;
// Used when the audio buffer is too small to yield even one mark by division.
constexpr long kDefaultMarks = 1000;

// Written to the FIFO as raw bytes and read back the same way, so it must stay a plain struct of
// exactly the record size.
struct Mark {
  int32_t id;
  int32_t position;
};
static_assert(sizeof(Mark) == kBookmarkRecord);
}  // namespace

// The position is disregarded when flushing, so 0 will do; each waiting mark goes out.
bool CSapiTTS::OnAudioFlush() {
  if (m_pAudioStream) m_pAudioStream->ResetBuffer();
  return DeliverBookmarks(0, true);
}

// The sink is kept with a reference of its own, which ReleaseEngine drops. A null sink just ends
// the old one.
bool CSapiTTS::OnAudioPassNotify(void* sink, const IID& iid) {
  if (iid != IID_IAudioDestNotifySink) return SAPISTORE(), Err(47, "IAudio::PassNotify was sent an invalid interface");
  if (m_pDestNotifySink) m_pDestNotifySink->Release();
  m_pDestNotifySink = static_cast<IAudioDestNotifySink*>(sink);
  if (m_pDestNotifySink) m_pDestNotifySink->AddRef();
  return true;
}

bool CSapiTTS::OnAudioPosnGet(uint64_t* position) {
  *position = static_cast<uint64_t>(std::max(PlayedPosition(), 0L));
  return true;
}

bool CSapiTTS::OnAudioClaim() {
  bool has = false;
  if (!HasDependentServer(&has) || !has) return SAPISTORE(), Err(48, "CSapiTTS cannot locate Media Dependent Server");
  // The utterance before may have left its end mark in the stream, and new audio is about to
  // follow it.
  if (m_pAudioStream) m_pAudioStream->ClearEndOfStream();
  if (m_pDestNotifySink) m_pDestNotifySink->AudioStart();
  return true;
}

bool CSapiTTS::OnAudioUnClaim() {
  if (!m_bTextPending || !m_pAudioStream) return true;
  // While text remains to be fed, the engine has only paused between chunks, so the stream is left
  // open for more audio.
  if (m_bTextDone) {
    if (!m_pAudioStream->SetEndOfStream()) return false;
    // A short utterance may never fill the prebuffer: 20000 bytes stay below the default 65536, so
    // its play starts here.
    if (!m_bPlayStarted && !StartPlay()) return false;
  }
  m_bTextPending = false;
  return true;
}

bool CSapiTTS::StartPlay() {
  // Set before the call, so audio that arrives during MediaPlay does not start a second play.
  m_bPlayStarted = true;
  return MediaPlay(*m_pAudioStream, m_szTermDigits);
}

bool CSapiTTS::OnAudioTotalGet(uint64_t* total) {
  if (!m_pAudioStream) return SAPISTORE(), Err(49, "Realtime stream does not exist");
  long n = 0;
  if (!m_pAudioStream->GetTotalWrittenCount(&n)) return false;
  *total = static_cast<uint64_t>(n);
  return true;
}

bool CSapiTTS::OnAudioWaveFormatGet(SDATA* format) {
  if (!format) return SAPISTORE(), Err(50, "Bad pointer pFormat passed to OnAudioWaveFormatGet()");
  WAVEFORMATEX wf{};
  if (!m_pAudioFormat || !m_pAudioFormat->GetWaveFormat(&wf)) return SAPISTORE(), Err(72, "Unable to get wave format");
  // The block passes to the caller, who frees it with CoTaskMemFree, as COM expects for memory
  // handed out this way.
  format->pData = CoTaskMemAlloc(sizeof wf);
  if (!format->pData) return SAPISTORE(), Err(51, "Unable to allocate memory for WAVEFORMATEX");
  std::memcpy(format->pData, &wf, sizeof wf);
  format->dwSize = sizeof wf;
  return true;
}

// Changes nothing: it accepts a format that equals the device's own and refuses all others.
HRESULT CSapiTTS::OnAudioWaveFormatSet(const SDATA& format) {
  WAVEFORMATEX mine{};
  if (!m_pAudioFormat || !m_pAudioFormat->GetWaveFormat(&mine))
    return SAPISTORE(), Err(73, "Unable to get wave format"), AUDERR_BADFORMAT;
  WAVEFORMATEX offered{};
  // A shorter structure leaves the rest zero. The 16-byte PCM form is enough, because it reaches
  // to wBitsPerSample, the last field compared.
  std::memcpy(&offered, format.pData, std::min<std::size_t>(format.dwSize, sizeof offered));
  const struct {
    bool same;
    int code;
  } fields[] = {{offered.wFormatTag == mine.wFormatTag, 52},         {offered.nChannels == mine.nChannels, 53},
                {offered.nSamplesPerSec == mine.nSamplesPerSec, 54}, {offered.nAvgBytesPerSec == mine.nAvgBytesPerSec, 55},
                {offered.nBlockAlign == mine.nBlockAlign, 56},       {offered.wBitsPerSample == mine.wBitsPerSample, 57}};
  for (const auto& f : fields)
    if (!f.same) return SAPISTORE(), Err(f.code, "Unsupported WaveFormat"), AUDERR_BADFORMAT;
  return S_OK;
}

// Either pointer may be null when the caller does not want that answer.
bool CSapiTTS::OnAudioFreeSpace(DWORD* bytes, BOOL* eof) {
  if (!m_pAudioStream) return SAPISTORE(), Err(59, "Realtime stream does not exist");
  long free = 0;
  if (!m_pAudioStream->GetBufferFreeSize(&free)) return false;
  if (bytes) *bytes = static_cast<DWORD>(std::max(free, 0L));
  if (eof) *eof = FALSE;
  return true;
}

HRESULT CSapiTTS::OnAudioDataSet(const void* data, DWORD size) {
  if (!m_pAudioStream) return (SAPISTORE(), Err(58, "Realtime stream does not exist")) ? S_OK : E_FAIL;
  long free = 0;
  if (!m_pAudioStream->GetBufferFreeSize(&free)) return E_FAIL;
  // A block is taken whole or not at all: with 4000 bytes free, 4096 are refused and nothing is
  // written. OnTechTimer reports free space to the sink later.
  if (free < 0 || free < static_cast<long>(size)) return AUDERR_NOTENOUGHDATA_ROOM;
  long written = 0;
  if (!m_pAudioStream->Write(data, static_cast<long>(size), &written)) return E_FAIL;
  long buffered = 0;
  // The play starts when the buffered audio reaches the prebuffer amount, and m_bPlayStarted keeps
  // later blocks from starting it again.
  if (!m_bPlayStarted && m_pAudioStream->GetBufferDataSize(&buffered) && buffered >= m_lPrebufferAmount &&
      !StartPlay())
    return E_FAIL;
  return S_OK;
}

long CSapiTTS::PlayedPosition() {
  return m_pAudioStream ? std::max(EstimatePlayedOffset(*m_pAudioStream), 0L) : 0;
}

// ---- bookmarks ----

// The record carries the audio position the mark's text reached: all audio
// written so far.
bool CSapiTTS::OnAudioBookMark(DWORD id) {
  long total = 0;
  if (!m_pAudioStream || !m_pAudioStream->GetTotalWrittenCount(&total)) return false;
  m_iLastBookmarkPos = static_cast<int>(total);
  // The FIFO is made on the first mark, so speech without bookmarks does without it.
  if (!m_pBookmarkFifo) {
    // A stream cannot be opened without a format; this one says nothing about the records, which
    // are not samples.
    CDataFormat placeholder(CODING_ASCII, 11025, 8, 1);
    CStream* fifo = nullptr;
    // One mark for every 50 bytes of audio buffer: the default 69536 gives 1390 marks, a FIFO of
    // 11120 bytes.
    const long marks = m_lAudioBufferSize / kMarksPerBufferShare;
    if (!CStreamMgr::OpenBufferedStream(&fifo, placeholder, false) ||
        !fifo->SetBufferSize((marks > 0 ? marks : kDefaultMarks) * kBookmarkRecord))
      return CStreamMgr::Close(fifo), false;
    m_pBookmarkFifo = static_cast<CBufferedStream*>(fifo);
  }
  const Mark mark{static_cast<int32_t>(id), m_iLastBookmarkPos};
  long written = 0;
  // Part of a record counts as failure, since it would put each later read out of step.
  if (!m_pBookmarkFifo->Write(&mark, kBookmarkRecord, &written) || written != kBookmarkRecord)
    return SAPISTORE(), Err(60, "BookMark size(%d) != Bytes written(%d): Cannot write BookMark to fifo stream",
                            static_cast<int>(kBookmarkRecord), static_cast<int>(written));
  return true;
}

bool CSapiTTS::ReadBookmark(bool* got) {
  *got = false;
  long held = 0;
  if (!m_pBookmarkFifo->GetBufferDataSize(&held)) return false;
  // An empty FIFO is no error: the result is true and got stays false.
  if (held == 0) return true;
  Mark mark{};
  long read = 0;
  bool end = false;
  if (!m_pBookmarkFifo->Read(&mark, kBookmarkRecord, kBookmarkRecord, &read, &end) || read != kBookmarkRecord)
    return SAPISTORE(), Err(61, "Error reading BookMark from fifo stream");
  m_iPendingMarkId = mark.id;
  m_iPendingMarkPos = mark.position;
  *got = true;
  return true;
}

// Marks whose audio has been played (all of them when flushing) go to the
// engine; a pending one waits for its audio, even when the FIFO is empty.
bool CSapiTTS::DeliverBookmarks(long position, bool flush) {
  if (!m_pBookmarkFifo) return true;
  for (;;) {
    // Positions are counts from 0 upward, so -1 can mean that no mark is pending.
    if (m_iPendingMarkPos == -1) {
      bool got = false;
      if (!ReadBookmark(&got)) return false;
      if (!got) return true;
    }
    // A mark at 16000 waits while the position is 12000. Marks are queued in the order the audio
    // was written, so the first one not yet due ends the pass.
    if (!flush && m_iPendingMarkPos > position) return true;
    const DWORD id = static_cast<DWORD>(m_iPendingMarkId);
    // Cleared before the sink is called, so a call back into this device does not deliver the same
    // mark twice.
    m_iPendingMarkId = m_iPendingMarkPos = -1;
    if (m_pDestNotifySink) m_pDestNotifySink->BookMark(id, flush ? TRUE : FALSE);
  }
}

bool CSapiTTS::OnTechTimer(int timer) {
  if (timer != 0) return SAPISTORE(), Err(62, "Bad timer index (%d)", timer);
  if (m_bDataRead) {
    // Cleared before the sink is told, so a read that happens during the call is still noticed on
    // the next tick.
    m_bDataRead = false;
    long free = 0;
    if (m_pAudioStream && m_pAudioStream->GetBufferFreeSize(&free) && m_pDestNotifySink)
      m_pDestNotifySink->FreeSpace(static_cast<DWORD>(std::max(free, 0L)), FALSE);
  }
  return DeliverBookmarks(PlayedPosition(), false);
}
