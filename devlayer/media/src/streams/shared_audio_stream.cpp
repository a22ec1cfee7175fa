// CSharedAudioStream: reading the shared bytes, and its opening.
#include "shared_audio_stream.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "velim/errors.h"
#include "velim/streammgr.h"

// Plays audio bytes held in memory as a stream. Each read copies from m_Audio at m_lReadPos and
// moves that position on, and the end is reached when it meets Size().
bool CSharedAudioStream::Read(void* buffer, long count, long, long* read, bool* endOfStream) {
  *read = std::clamp(Size() - m_lReadPos, 0L, std::max(count, 0L));
  // With 1000 bytes, position 900 and count 160, the clamp gives 100 and the end is reported in
  // the same call. A negative count gives 0.
  if (*read > 0) std::memcpy(buffer, m_Audio->data() + m_lReadPos, static_cast<size_t>(*read));
  m_lReadPos += *read;
  *endOfStream = m_lReadPos >= Size();
  return true;
}

bool CSharedAudioStream::IsEndOfStream() { return m_lReadPos >= Size(); }

bool CSharedAudioStream::GetTotalReadCount(long* count) {
  *count = m_lReadPos;
  return true;
}

bool CSharedAudioStream::GetByteCount(long* count) {
  *count = Size();
  return true;
}

// Measures the whole audio, not what is left to read.
bool CSharedAudioStream::GetLength(long* length, UNITS units) {
  return ConvertUnits(Size(), UNITS_Bytes, length, units);
}

bool CStreamMgr::OpenSharedAudio(CStream** out, SharedAudio audio, const CDataFormat& format) {
  *out = new (std::nothrow) CSharedAudioStream(std::move(audio));
  if (*out == nullptr) return ERRSTORE(), Err_(1, "Not enough memory to allocate shared audio stream"), false;
  return (*out)->SetFormat(format);
}
