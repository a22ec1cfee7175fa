/*
 * Serves a device's audio to the recogniser as a COM stream with a format. Read pulls bytes from
 * the attached device and moves the position on by what was delivered, while GetFormat describes
 * those bytes from the CDataFormat copied at construction. Read and Commit fail as long as no
 * device is attached, so Attach has to come before the first read.
 */
#include "sapi5vrinputstream.h"

#include <cstring>
#include <new>

#include "com/classreg.h"
#include "sapi5vr.h"
#include "velim/errors.h"
#include "velim/waveformat.h"

// GetFormat fills one of these structures by copying the other's bytes, so their sizes must agree.
static_assert(sizeof(WAVEFORMATEX) == sizeof(SpWaveFormatEx));

CSapi5VRInputStream::CSapi5VRInputStream(const CDataFormat& format) {
  m_pFormat = new (std::nothrow) CDataFormat(format);
  if (!m_pFormat) ErrStore("Sapi5VRInputStream", __LINE__), Err_(107, "Unable to allocate data format in constructor");
}

CSapi5VRInputStream::~CSapi5VRInputStream() { delete m_pFormat; }

HRESULT CSapi5VRInputStream::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_ISpStreamFormat || iid == IID_IStream || iid == IID_ISequentialStream || iid == IID_IUnknown) {
    *out = static_cast<ISpStreamFormat*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT CSapi5VRInputStream::Read(void* data, ULONG size, ULONG* read) {
  // Loaded once, so the null test and the call use the same pointer even if Detach runs between
  // them.
  CSapi5VR* device = m_pDevice;
  if (!device) return E_FAIL;
  long got = 0;
  if (!device->ReadAudio(data, static_cast<long>(size), &got)) return E_FAIL;
  m_ullPosition += static_cast<ULONGLONG>(got);
  if (read) *read = static_cast<ULONG>(got);
  return S_OK;
}

HRESULT CSapi5VRInputStream::Seek(std::int64_t, DWORD, ULONGLONG* position) {
  // Nothing moves, whatever offset is asked for; the caller gets the current position cut to its
  // low 32 bits.
  if (position) *position = m_ullPosition & 0xFFFFFFFFULL;
  return S_OK;
}

HRESULT CSapi5VRInputStream::Commit(DWORD) {
  CSapi5VR* device = m_pDevice;
  if (!device) return E_FAIL;
  return device->ReportNotImplemented() ? S_OK : E_FAIL;
}

HRESULT CSapi5VRInputStream::Clone(ISpStreamFormat** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

HRESULT CSapi5VRInputStream::GetFormat(GUID* formatId, SpWaveFormatEx** format) {
  if (formatId) *formatId = SPDFID_WaveFormatEx;
  if (!format) return E_POINTER;
  // Task memory, because the caller takes ownership on success and frees it with CoTaskMemFree.
  auto* wf = static_cast<SpWaveFormatEx*>(CoTaskMemAlloc(sizeof(SpWaveFormatEx)));
  if (!wf) return E_POINTER;
  std::memset(wf, 0, sizeof *wf);
  WAVEFORMATEX filled{};
  bool ok = false;
  {
    std::lock_guard l(m_Lock);
    ok = m_pFormat && m_pFormat->GetWaveFormat(&filled);
  }
  if (!ok) {
    CoTaskMemFree(wf);
    *format = nullptr;
    return SPERR_UNINITIALIZED;
  }
  std::memcpy(wf, &filled, sizeof *wf);
  *format = wf;
  return S_OK;
}
