// CBufferedStream: the silence machinery that pads short reads. The silence
// works in 16-bit linear mono; two converter streams translate to and from
// the buffered format.
#include "velim/bufferedstream.h"
#include <algorithm>
#include "velim/cvtstream.h"
#include "velim/cvtmgr.h"
#include "velim/errors.h"
#include "velim/silencestream.h"
#include "velim/streammgr.h"

namespace {

// Fills reads that the ring cannot satisfy, by way of a silence stream reached through two
// converter streams. EnsureSilence builds them on first need and again after ClearBuffer has
// marked them unready. The last bytes played go in through the writer, and the padding comes out
// through the reader in the buffered format. Read calls PadEmptyRead when the ring is empty;
// otherwise FadeBackUp runs before the ring's bytes and FadeDown after them, both steered by the
// silence stream's state. OpenConverter reports a failed opening and an unsupported conversion
// under separate codes.
bool OpenConverter(CConverter** out, const CDataFormat& from, const CDataFormat& to, int openCode, int pathCode,
                   const char* direction) {
  bool found = false;
  if (!CCvtMgr::Open(out, from, to, &found)) {
    ErrStore("BufferedStream", __LINE__);
    return Err_(openCode, "Internal Error: Unable to open converter (%s)", direction), false;
  }
  if (!found) {
    ErrStore("BufferedStream", __LINE__);
    return Err_(pathCode, "Internal Error: Conversion not supported (%s)", direction), false;
  }
  return true;
}

}  // namespace

// The converter streams are opened on *m_pSilence, so they are closed before it. m_bSilenceReady
// is left alone here; MakeSilenceReady runs only while that flag is false.
void CBufferedStream::ReleaseSilence() {
  CStreamMgr::Close(m_pSilenceReader);
  CStreamMgr::Close(m_pSilenceWriter);
  CStreamMgr::Close(m_pSilence);
  m_pSilenceReader = m_pSilenceWriter = nullptr;
  m_pSilence = nullptr;
}

bool CBufferedStream::MakeSilenceReady() {
  CDataFormat buffered, silence;
  if (!GetFormat(&buffered)) {
    ErrStore("BufferedStream", __LINE__);
    return Err_(1, "Internal Error: Unable to retrieve data format for buffered stream."), false;
  }
  // A failed attempt or a ClearBuffer can leave earlier streams in the members, so they go before
  // new ones are stored.
  ReleaseSilence();
  CStream* stream = nullptr;
  if (!CStreamMgr::OpenSilenceStream(&stream, buffered)) {
    ErrStore("BufferedStream", __LINE__);
    return Err_(2, "Internal Error: Unable to allocate silence stream."), false;
  }
  m_pSilence = static_cast<CSilenceStream*>(stream);
  if (!m_pSilence->GetFormat(&silence)) {
    ErrStore("BufferedStream", __LINE__);
    return Err_(3, "Internal Error: Unable to retrieve data format for silence stream."), false;
  }
  CConverter* toSilence = nullptr;
  CConverter* fromSilence = nullptr;
  // The && leaves fromSilence null when the first opening fails, which is why both pointers are
  // tested before they are closed below.
  bool ok = OpenConverter(&toSilence, buffered, silence, 4, 5, "buffered->silence") &&
            OpenConverter(&fromSilence, silence, buffered, 6, 7, "silence->buffered");
  if (ok && !CStreamMgr::OpenReadableConverter(&m_pSilenceReader, *m_pSilence, *fromSilence)) {
    ErrStore("BufferedStream", __LINE__);
    Err_(8, "Internal Error: Unable to open converter stream (silence->buffered)");
    ok = false;
  }
  if (ok && !CStreamMgr::OpenWritableConverter(&m_pSilenceWriter, *m_pSilence, *toSilence)) {
    ErrStore("BufferedStream", __LINE__);
    Err_(9, "Internal Error: Unable to open converter stream (buffered->silence)");
    ok = false;
  }
  if (ok) m_pSilence->SetPartner(m_pSilenceReader);
  if (toSilence) CCvtMgr::Close(*toSilence);
  if (fromSilence) CCvtMgr::Close(*fromSilence);
  return ok;
}

bool CBufferedStream::EnsureSilence() {
  if (m_bSilenceReady) return true;
  if (!MakeSilenceReady()) return false;
  m_bSilenceReady = true;
  return true;
}

// Appends at out + *read and adds to *read. count is what is still wanted, while bufferSize covers
// the whole buffer: with 100 bytes already in a 160-byte buffer, count is 60 and the room passed
// on is 60.
bool CBufferedStream::ReadSilence(unsigned char* out, long count, long bufferSize, long* read) {
  long got = 0;
  bool end = false;
  if (!m_pSilenceReader->Read(out + *read, count, bufferSize - *read, &got, &end)) return false;
  *read += got;
  return true;
}

// Nothing played yet leaves nothing to fade from: the silence stays flat.
bool CBufferedStream::FeedTail() {
  if (m_lTailCount == 0) return true;
  long written = 0;
  return m_pSilenceWriter->Write(m_Tail, m_lTailCount, &written);
}

bool CBufferedStream::PadEmptyRead(unsigned char* out, long count, long bufferSize, long* read) {
  if (!EnsureSilence()) return false;
  if (m_pSilence->GetState() == CSilenceStream::Ending) {
    ErrStore("BufferedStream", __LINE__);
    return Err_(11, "Internal Error: Silence Stream cannot be Ending with no buffered bytes"), false;
  }
  // The tail is fed only while the silence is Idle; an empty read in another state goes on from
  // where the silence stands.
  if (m_pSilence->GetState() == CSilenceStream::Idle && !FeedTail()) {
    ErrStore("BufferedStream", __LINE__);
    Err_(12, "Internal Error: Failed to write to Silence Stream.");
  }
  return ReadSilence(out, count, std::max(count, bufferSize), read);
}

// Data has arrived while the silence was running, so the silence is moved to Ending and its bytes
// go out ahead of the ring's. If they fill the whole request, the ring keeps its data for a later
// read, which finds Ending already set.
bool CBufferedStream::FadeBackUp(unsigned char* out, long count, long bufferSize, long* read) {
  if (!m_bSilenceReady || m_pSilence->GetState() == CSilenceStream::Idle) return true;
  if (m_pSilence->GetState() != CSilenceStream::Ending && !m_pSilence->SetState(CSilenceStream::Ending)) return false;
  return ReadSilence(out, count - *read, std::max(count, bufferSize), read);
}

bool CBufferedStream::FadeDown(unsigned char* out, long count, long bufferSize, long* read) {
  // Padding is added only when filling is on, more data may come and bytes are still owed. Read
  // has run EnsureSilence by then, so m_pSilence is set before its state is asked.
  if (!m_bSilenceFill || m_bEndOfStream || *read >= count) return true;
  if (m_pSilence->GetState() != CSilenceStream::Idle) return true;
  if (!FeedTail()) {
    ErrStore("BufferedStream", __LINE__);
    return Err_(13, "Internal Error: Failed to write to Silence Stream."), false;
  }
  if (!m_pSilence->SetState(CSilenceStream::Starting)) return false;
  return ReadSilence(out, count - *read, std::max(count, bufferSize), read);
}

bool CBufferedStream::ClearBuffer() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_lReadIndex = m_lWriteIndex = 0;
  if (!m_bSilenceReady) return true;
  m_pSilence->SetState(CSilenceStream::Idle);
  static_cast<CConverterStream*>(m_pSilenceReader)->DiscardPending();
  static_cast<CConverterStream*>(m_pSilenceWriter)->DiscardPending();
  // Makes the next EnsureSilence rebuild the streams, which stay allocated until then or until the
  // destructor.
  m_bSilenceReady = false;
  return true;
}
