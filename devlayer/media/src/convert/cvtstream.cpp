// CConverterStream: reads convert a frame of the inner stream at a time and
// hand out what the caller asked for, keeping the rest pending; writes
// convert small chunks and write each into the inner stream.
#include "velim/cvtstream.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "velim/converter.h"
#include "velim/cvtmgr.h"
#include "velim/errors.h"
#include "velim/streammgr.h"

namespace {

// Puts a converter between a caller and an inner stream, using private copies of both that Init
// makes and ReleaseParts frees. Read hands out pending bytes first, then reads inner data into the
// frame buffer, converts it in place and lets Transfer move the result to the caller. Write
// converts in the same frame buffer and passes each chunk on. Buffer sizes and byte counts are
// translated by the converter, while most other calls go to the inner stream once Ready has
// confirmed that both parts exist.
constexpr const char* kStreamSource = "CvtStream";
constexpr long kWriteFrame = 32768;

bool BadState(int code, const char* text) {
  ErrStore(kStreamSource, __LINE__);
  return Err_(code, "%s", text), false;
}

}  // namespace

bool CConverterStream::Ready() {
  if (m_pConverter && m_pInner) return true;
  return BadState(1, "Converter stream not initialized");
}

// May run on a stream that is empty or half set up, and more than once, since each pointer is
// tested first and nulled afterwards.
void CConverterStream::ReleaseParts() {
  m_Frame.clear();
  m_Frame.shrink_to_fit();
  m_lFrameSize = 0;
  m_lPending = 0;
  if (m_pInner) CStreamMgr::Close(*m_pInner);
  if (m_pConverter) CCvtMgr::Close(*m_pConverter);
  m_pInner = nullptr;
  m_pConverter = nullptr;
}

// The caller keeps its own converter and inner stream. If either copy fails, the other is released
// again, so Ready then reports the stream as not initialized.
bool CConverterStream::Init(const CConverter& converter, const CStream& inner,
                            const CDataFormat& format) {
  ReleaseParts();
  if (!CCvtMgr::CloneConverter(&m_pConverter, converter)) return ReleaseParts(), false;
  if (!CStreamMgr::OpenCopy(&m_pInner, inner)) return ReleaseParts(), false;
  return SetFormat(format);
}

// The stream keeps ownership; the pointer is good until the next Init or Close.
bool CConverterStream::GetConverter(CConverter** out) {
  if (!Ready()) return false;
  *out = m_pConverter;
  return true;
}

bool CConverterStream::GetInnerStream(CStream** out) {
  if (!Ready()) return false;
  *out = m_pInner;
  return true;
}

bool CConverterStream::DiscardPending() {
  m_lPending = 0;
  return true;
}

// Grows the frame buffer to twice frameSize, keeping pending bytes.
bool CConverterStream::EnsureFrame(long frameSize) {
  if (frameSize < 1) {
    ErrStore(kStreamSource, __LINE__);
    return Err_(8, "Internal error Size=%d, bad Size", static_cast<int>(frameSize)), false;
  }
  // m_lFrameSize is the size asked for, not the doubled allocation: a request for 1000 allocates
  // 2000 bytes and records 1000. A smaller request later keeps the buffer as it is.
  if (m_lFrameSize >= frameSize) return true;
  std::vector<uint8_t> frame(2 * static_cast<size_t>(frameSize));
  if (m_lPending > 0) std::memcpy(frame.data(), m_Frame.data(), m_lPending);
  m_Frame.swap(frame);
  m_lFrameSize = frameSize;
  return true;
}

// Moves k converted bytes from the frame buffer to the caller. All three limits are tested before
// any byte or counter changes: what is pending, the room in the caller's buffer and what is still
// requested.
bool CConverterStream::Transfer(long k) {
  if (m_lPending < k) {
    ErrStore(kStreamSource, __LINE__);
    return Err_(2, "Internal error BytesToTransfer=%ld BytesInFrameBuffer=%ld", k, m_lPending), false;
  }
  if (m_lSpaceLeft - k < 0) {
    ErrStore(kStreamSource, __LINE__);
    return Err_(5, "Converter bad length BytesProcessed=%ld SizeOfBuffer=%ld", *m_plRead + k,
                m_lSpaceLeft),
           false;
  }
  if (m_lBytesLeft - k < 0) {
    ErrStore(kStreamSource, __LINE__);
    return Err_(6, "Converter bad length BytesProcessed=%ld BytesRequested=%ld", *m_plRead + k,
                m_lRequested),
           false;
  }
  std::memcpy(m_pDest, m_Frame.data(), k);
  m_lPending -= k;
  m_lBytesLeft -= k;
  *m_plRead += k;
  m_pDest += k;
  m_lSpaceLeft -= k;
  // Pending bytes always start at the front of the frame. With 700 pending and k = 500, the last
  // 200 move down to offset 0; memmove is needed because the ranges can overlap.
  std::memmove(m_Frame.data(), m_Frame.data() + k, m_lPending);
  return true;
}

// Input bytes for the next inner read: whole input blocks whose output fits
// what is still wanted, at least one block when nothing was delivered yet.
long CConverterStream::ReadSize() {
  long in = 1, out = 1;
  m_pConverter->GetInputBlockSize(&in);
  m_pConverter->GetOutputBlockSize(&out);
  const double ratio = static_cast<double>(out) / in;
  // A converter that expands reads only what is still wanted: with 1-byte input blocks, 2-byte
  // output blocks and 1000 bytes left in a large enough frame, n is 500. Otherwise the whole frame
  // is filled, whatever is still wanted, and the surplus stays pending.
  long n = ratio > 1 ? std::min(m_lBytesLeft, m_lFrameSize) / out * in : m_lFrameSize / in * in;
  const long extra = ratio != 1 ? m_pConverter->ExtraBytes(ratio) : 0;
  if (extra > n) n = static_cast<long>(extra / ratio + 1);
  // Without this a request smaller than one output block would read nothing. Once something was
  // delivered, n may be 0, which ends the loop in Read with a short count.
  if (n < in && *m_plRead == 0) n = in;
  return n;
}

bool CConverterStream::Read(void* buffer, long count, long bufferSize, long* read,
                            bool* endOfStream) {
  if (!Ready()) return false;
  *read = 0;
  // Transfer and ReadSize work on these members. m_plRead points at the caller's variable, so they
  // have a meaning only during this call.
  m_pDest = static_cast<uint8_t*>(buffer);
  m_lSpaceLeft = bufferSize;
  m_lBytesLeft = m_lRequested = count;
  m_plRead = read;
  // A request for nothing reports the end of the stream without asking the inner stream.
  if (count == 0) return *endOfStream = true, true;
  if (count < 0 || bufferSize < count) {
    ErrStore(kStreamSource, __LINE__);
    return Err_(3, "Converter bad length m_lBytesLeftToRead=%ld SizeOfBuffer=%ld", m_lBytesLeft,
                bufferSize),
           false;
  }
  // The frame must take the output of at least one input block, even when the caller's buffer is
  // smaller; what does not fit the request waits as pending.
  long inBlock = 1, outBlock = 1;
  m_pConverter->GetInputBlockSize(&inBlock);
  if (!m_pConverter->OutputBytesFor(inBlock, &outBlock)) return false;
  if (!EnsureFrame(std::max(bufferSize, outBlock))) return false;
  *endOfStream = false;
  // Leftovers of the last call go out first. If they satisfy the request, the inner stream is not
  // touched.
  if (!Transfer(std::min(m_lBytesLeft, m_lPending))) return false;
  if (m_lBytesLeft == 0) return true;
  for (long n = ReadSize(); n > 0; n = ReadSize()) {
    long got = 0;
    // This overwrites the frame from its start, which loses nothing: the loop goes on only while
    // bytes are still wanted, and Transfer has then used up all pending ones.
    if (!m_pInner->Read(m_Frame.data(), n, m_lFrameSize, &got, endOfStream)) return false;
    if (!m_pConverter->Convert(m_Frame.data(), got, m_lFrameSize, &m_lPending)) return false;
    if (!Transfer(std::min(m_lBytesLeft, m_lPending))) return false;
    // An inner stream that gives nothing without ending ends this read too.
    if (*read >= count || *endOfStream || got == 0) break;
  }
  return true;
}

bool CConverterStream::Write(const void* buffer, long count, long* written) {
  if (!Ready()) return false;
  *written = 0;
  if (count == 0) return true;
  if (count < 0) {
    ErrStore(kStreamSource, __LINE__);
    return Err_(10, "Converter bad length lBytesToWrite=%ld", count), false;
  }
  long in = 1, out = 1, needed = 0;
  // Only the return value matters here: a count the converter cannot size is refused before
  // anything is written.
  if (!m_pConverter->OutputBytesFor(count, &needed)) return false;
  m_pConverter->GetInputBlockSize(&in);
  m_pConverter->GetOutputBlockSize(&out);
  // A multiple of both block sizes, and doubling keeps it one. Blocks of 1 and 2 bytes start at 2
  // and end at 256, since 512 is not below 511; a product of 256 or more stays as it is.
  long chunk = in * out;
  while (chunk * 2 < 511) chunk *= 2;
  long chunkOut = 0;
  m_pConverter->OutputBytesFor(chunk, &chunkOut);
  if (!EnsureFrame(std::max({kWriteFrame, chunk, chunkOut}))) return false;
  const auto* src = static_cast<const uint8_t*>(buffer);
  while (*written < count) {
    // The last chunk may be shorter than the others.
    const long take = std::min(chunk, count - *written);
    std::memcpy(m_Frame.data(), src + *written, take);
    long converted = 0, put = 0;
    if (!m_pConverter->Convert(m_Frame.data(), take, m_lFrameSize, &converted)) return false;
    if (!m_pInner->Write(m_Frame.data(), converted, &put)) return false;
    // The inner stream took only part of the chunk, so its count is turned back into input bytes
    // for the caller. If 256 bytes became 512 and 200 were taken, a plain 1 to 2 converter gives
    // 100. The call still succeeds, with written below count.
    if (put < converted) {
      long taken = 0;
      m_pConverter->InputAmountFor(put, &taken);
      *written += std::min(taken, take);
      return true;
    }
    *written += take;
  }
  return true;
}

// Gives the size an inner byte count has after conversion. It uses the converter unchecked, so
// callers test Ready first.
bool CConverterStream::Through(long innerValue, long* out) {
  return m_pConverter->OutputBytesFor(innerValue, out);
}

bool CConverterStream::GetBufferDataSize(long* size) {
  long v = 0;
  return Ready() && m_pInner->GetBufferDataSize(&v) && Through(v, size);
}

bool CConverterStream::GetBufferFreeSize(long* size) {
  long v = 0;
  return Ready() && m_pInner->GetBufferFreeSize(&v) && Through(v, size);
}

// Position and count are each converted; the time is passed on as the inner stream gives it.
bool CConverterStream::GetLastBufferReadInfo(long* position, long* count, unsigned long* time) {
  long p = 0, c = 0;
  return Ready() && m_pInner->GetLastBufferReadInfo(&p, &c, time) && Through(p, position) &&
         Through(c, count);
}

bool CConverterStream::IsEndOfStream() { return Ready() && m_pInner->IsEndOfStream(); }

bool CConverterStream::GetTotalWrittenCount(long* count) {
  long v = 0;
  return Ready() && m_pInner->GetTotalWrittenCount(&v) && Through(v, count);
}

bool CConverterStream::GetTotalReadCount(long* count) {
  long v = 0;
  return Ready() && m_pInner->GetTotalReadCount(&v) && Through(v, count);
}

// The opposite direction to Through: size is in converted bytes, and the inner stream gets the
// input size that belongs to it.
bool CConverterStream::SetBufferSize(long size) {
  long in = 0, out = 0;
  return Ready() && m_pConverter->InputBytesFor(size, &in, &out) && m_pInner->SetBufferSize(in);
}

bool CConverterStream::SetMonitor(CStreamMonitor* monitor) {
  return Ready() && m_pInner->SetMonitor(monitor);
}

bool CConverterStream::SetEndOfStream() { return Ready() && m_pInner->SetEndOfStream(); }
bool CConverterStream::ClearEndOfStream() { return Ready() && m_pInner->ClearEndOfStream(); }

// Pending bytes came from the inner buffer and must go with it, or the next Read would still
// deliver old data.
bool CConverterStream::ClearBuffer() {
  if (!Ready()) return false;
  m_lPending = 0;
  return m_pInner->ClearBuffer();
}

bool CConverterStream::ResetBuffer() {
  if (!Ready()) return false;
  m_lPending = 0;
  return m_pInner->ResetBuffer();
}

bool CConverterStream::GetLength(long* length, UNITS units) {
  return Ready() && m_pInner->GetLength(length, units);
}

// Also quiet on a stream whose Init failed: its last release comes here.
bool CConverterStream::Close() {
  ReleaseParts();
  return true;
}

bool CConverterStream::Clone(CConverterStream** out) {
  *out = nullptr;
  if (!Ready()) return false;
  auto* copy = new (std::nothrow) CConverterStream;
  if (!copy) return BadState(12, "Not enought memory to close Converter Stream");
  // The copy gets its own converter and inner stream from Init and starts with nothing pending,
  // whatever this stream still holds.
  copy->CopyAttributes(*this);
  CDataFormat format;
  if (!GetFormat(&format) || !copy->Init(*m_pConverter, *m_pInner, format)) {
    copy->CStream::Release();
    return false;
  }
  *out = copy;
  return true;
}

bool CConverterStream::SetInnerStartPos(long position, UNITS units) {
  return Ready() && m_pInner->SetStartPos(position, units);
}

namespace {

bool OpenConverterStream(CStream** out, const CStream& inner, const CConverter& converter,
                         bool readable) {
  *out = nullptr;
  auto* stream = new (std::nothrow) CConverterStream;
  if (!stream) {
    ErrStore("StreamMgr", __LINE__);
    return Err_(readable ? 6 : 7, "Not enough memory to allocate converter stream"), false;
  }
  CDataFormat format;
  auto& source = const_cast<CConverter&>(converter);
  // A reader sees what the converter puts out, a writer supplies what it takes in, so the stream's
  // format comes from the matching side.
  const bool ok = readable ? source.GetOutputFormat(&format) : source.GetInputFormat(&format);
  if (!ok || !stream->Init(converter, inner, format)) {
    stream->CStream::Release();
    return false;
  }
  *out = stream;
  return true;
}

}  // namespace

// inner and converter are copied, so the caller still owns and closes both.
bool CStreamMgr::OpenReadableConverter(CStream** out, const CStream& inner,
                                       const CConverter& converter) {
  return OpenConverterStream(out, inner, converter, true);
}

bool CStreamMgr::OpenWritableConverter(CStream** out, const CStream& inner,
                                       const CConverter& converter) {
  return OpenConverterStream(out, inner, converter, false);
}
