// The stream the voice writes into: every write goes to the owning device.
#include "sapi5ttsoutput.h"

#include <cstring>

#include "com/classreg.h"
#include "velim/errors.h"
#include "velim/sapi5tts.h"
#include "velim/waveformat.h"

using namespace sapitts;

// A constructor cannot return a failure, so a format that could not be copied clears m_bValid, and
// OpenEngine checks IsValid before it attaches the device.
CSapi5TTSOutputStream::CSapi5TTSOutputStream(const CDataFormat& format) {
  if (!m_Format.Set(format)) {
    m_bValid = false;
    ErrStore("Sapi5TTSOutputStream", __LINE__);
    Err_(3, "Unable to allocate data format in constructor");
  }
}

void CSapi5TTSOutputStream::Attach(CSapi5TTS* owner) {
  // Write holds the same lock during its whole call, so Attach(nullptr) returns only when no write
  // is using the old owner.
  std::lock_guard guard(m_OwnerLock);
  m_pOwner = owner;
}

HRESULT CSapi5TTSOutputStream::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_ISpStreamFormat && iid != IID_IStream && iid != IID_ISequentialStream &&
      iid != IID_IUnknown)
    return E_NOINTERFACE;
  *out = static_cast<ISpStreamFormat*>(this);
  AddRef();
  return S_OK;
}

ULONG CSapi5TTSOutputStream::AddRef() { return m_Refs.Add(); }

ULONG CSapi5TTSOutputStream::Release() {
  // The count is kept in a local because no member may be read after the delete.
  const ULONG n = m_Refs.Sub();
  if (n == 0) delete this;
  return n;
}

HRESULT CSapi5TTSOutputStream::Read(void*, ULONG, ULONG* read) {
  // The stream only takes audio, so a reader gets zero bytes.
  if (read) *read = 0;
  return S_FALSE;
}

HRESULT CSapi5TTSOutputStream::Write(const void* data, ULONG size, ULONG* written) {
  // Held while the device copies the data. The mutex is not recursive, so WriteAudio must not call
  // Attach or Commit on this stream.
  std::lock_guard guard(m_OwnerLock);
  if (!m_pOwner) return E_FAIL;
  long taken = 0;
  if (!m_pOwner->WriteAudio(data, static_cast<long>(size), &taken)) return E_FAIL;
  // Counts what the device took, which is also what the voice is told, and not the size offered.
  m_Position += static_cast<ULONGLONG>(taken);
  if (written) *written = static_cast<ULONG>(taken);
  return S_OK;
}

HRESULT CSapi5TTSOutputStream::Seek(LONGLONG, DWORD, ULONGLONG* newPosition) {
  // The requested move is ignored; the answer is the low 32 bits of the bytes taken so far.
  if (newPosition) *newPosition = m_Position & 0xFFFFFFFFULL;
  return S_OK;
}

HRESULT CSapi5TTSOutputStream::SetSize(ULONGLONG) { return S_FALSE; }
HRESULT CSapi5TTSOutputStream::CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) { return S_FALSE; }

HRESULT CSapi5TTSOutputStream::Commit(DWORD) {
  std::lock_guard guard(m_OwnerLock);
  if (!m_pOwner) return E_FAIL;
  return m_pOwner->ReportCommitNotImplemented() ? S_OK : E_FAIL;
}

HRESULT CSapi5TTSOutputStream::Revert() { return S_OK; }
HRESULT CSapi5TTSOutputStream::LockRegion(ULONGLONG, ULONGLONG, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT CSapi5TTSOutputStream::UnlockRegion(ULONGLONG, ULONGLONG, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT CSapi5TTSOutputStream::Stat(STATSTG*, DWORD) { return STG_E_ACCESSDENIED; }

HRESULT CSapi5TTSOutputStream::Clone(IStream** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

HRESULT CSapi5TTSOutputStream::GetFormat(GUID* formatId, WaveFormatEx** format) {
  if (formatId) *formatId = SPDFID_WaveFormatEx;
  if (!format) return E_POINTER;
  *format = static_cast<WaveFormatEx*>(CoTaskMemAlloc(sizeof(WaveFormatEx)));
  // On success the caller owns this block and must free it with CoTaskMemFree.
  if (!*format) return E_POINTER;
  std::memset(*format, 0, sizeof(WaveFormatEx));
  WAVEFORMATEX wf{};
  bool ok = false;
  {
    // Guards only the reading of the format, not the allocation or the copy to the caller.
    std::lock_guard guard(m_FormatLock);
    ok = m_Format.GetWaveFormat(&wf);
  }
  if (!ok) {
    // Freed and set to null, so a failed call leaves the caller nothing to free.
    CoTaskMemFree(*format);
    *format = nullptr;
    return SPERR_UNINITIALIZED;
  }
  // Copies the size of WAVEFORMATEX, so WaveFormatEx must be at least that large and laid out the
  // same way.
  std::memcpy(*format, &wf, sizeof wf);
  return S_OK;
}

CSapi5TTSStreamMonitor::CSapi5TTSStreamMonitor(CSapi5TTS& owner, CStream& stream)
    : m_Owner(owner), m_Stream(stream) {}

bool CSapi5TTSStreamMonitor::AfterRead(bool ok) {
  long start = -1, count = 0;
  unsigned long time = 0;
  // Passes on where the last read began, so the device can prune its position records; without
  // read information nothing is pruned.
  if (m_Stream.GetLastBufferReadInfo(&start, &count, &time)) m_Owner.PrunePositions(start);
  return ok;
}
