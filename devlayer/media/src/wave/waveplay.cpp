// CWave: playing streams, tones and digits through the wave-out device.
#include "velim/errors.h"
#include "velim/streammgr.h"
#include "velim/tone.h"
#include "velim/tonemgr.h"
#include "wave.h"

// Plays a stream by keeping a ring of buffers queued at the wave-out device. Starting opens the
// device in the stream's own format and fills the buffers; each WOM_DONE message then frees one
// and refills it until the stream ends. When the last buffer is back, PlayComplete closes the
// device and either starts the next digit or sets the state to idle. Tones and digits become
// streams first and take the same path, with m_bTonePlay marking them.
bool CWave::StreamFormat(WAVEFORMATEX* format) {
  CStream* stream = nullptr;
  CDataFormat f;
  if (!GetStream(&stream) || !stream->GetFormat(&f)) return false;
  *format = WAVEFORMATEX{};
  return f.GetWaveFormat(format);
}

bool CWave::OpenWaveOut() {
  if (!StreamFormat(&m_Format)) return false;
  const MMRESULT r = waveOutOpen(&m_hWaveOut, static_cast<UINT>(m_iWaveOutId), &m_Format,
                                 static_cast<uintptr_t>(GetHiddenWindow()), 0, CALLBACK_WINDOW | WAVE_MAPPED);
  if (r == MMSYSERR_NOERROR) return true;
  // A zero handle stands for no open device; OnWomDone tests for it.
  m_hWaveOut = 0;
  return WaveOutErr("OpenWaveDevice", r);
}

// A failed start leaves no wave device open and no buffer out.
bool CWave::FailStart(bool forRecord) {
  m_bEndOfStream = true;
  CloseWaveDevices();
  // A tone that fails to start gets the same completion call as one that PlayComplete finishes,
  // and the mark is cleared so that the next play is not taken for a tone.
  if (!forRecord && m_bTonePlay) CMediaDev::StaticOnPlayRecordComplete(this);
  m_bTonePlay = false;
  return false;
}

bool CWave::DoPlayMemory(const char* termDigits) {
  // A true result here ends the operation at once, successfully, with nothing played.
  if (SetTermDigits(termDigits)) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  return StartPlay();
}

bool CWave::StartPlay() {
  if (!OpenWaveOut()) return FailStart(false);
  m_bEndOfStream = false;
  m_bFailed = false;
  for (int i = 0; i < kWaveBufferCount && !m_bEndOfStream; ++i)
    if (!SendOutBuffer()) return FailStart(false);
  // An empty stream queues nothing, so no WOM_DONE would ever arrive to finish the play; it is
  // finished here.
  if (BuffersInUse() == 0) return PlayComplete();
  return true;
}

bool CWave::SendOutBuffer() {
  const int i = FirstFreeBuffer();
  if (i < 0) return Report(__LINE__, 23, "Internal error: CWave::SendOutBuffer, no free buffers");
  CStream* stream = nullptr;
  long got = 0;
  bool end = false;
  WAVEHDR& hdr = m_pHeaders[i];
  if (!GetStream(&stream) ||
      !stream->Read(hdr.lpData, kWaveBufferBytes, static_cast<long>(hdr.dwUser), &got, &end))
    return false;
  // Only the last read of a stream may be short.
  if (got < kWaveBufferBytes && !end)
    return Report(__LINE__, 24, "Internal error:  Incomplete read, wanted=%ld got=%ld",
                  static_cast<long>(kWaveBufferBytes), got);
  if (end) m_bEndOfStream = true;
  // The end may come with no data, as when a stream fills two buffers exactly and the third read
  // finds nothing. The buffer then stays free.
  if (got == 0) return true;
  hdr.dwBufferLength = static_cast<DWORD>(got);
  hdr.dwFlags = 0;
  hdr.dwLoops = 0;
  MMRESULT r = waveOutPrepareHeader(m_hWaveOut, &hdr, sizeof hdr);
  if (r != MMSYSERR_NOERROR) return WaveOutErr("SendOutputBuffer1", r);
  r = waveOutWrite(m_hWaveOut, &hdr, sizeof hdr);
  if (r != MMSYSERR_NOERROR) {
    // The buffer was not queued, so it is unprepared here and never marked in use.
    waveOutUnprepareHeader(m_hWaveOut, &hdr, sizeof hdr);
    return WaveOutErr("SendOutputBuffer2", r);
  }
  m_pInUse[i] = 1;
  return true;
}

bool CWave::OnWomDone(WPARAM handle, LPARAM lParam) {
  if (handle != m_hWaveOut) {
    if (!m_hWaveOut) return true;  // left over from a device already closed
    return Report(__LINE__, 8, "Bad message WOM_DONE on wrong device");
  }
  const int i = FindBuffer(lParam);
  if (i < 0) return Report(__LINE__, 9, "Internal error: WOM_DONE, no match for buffer address");
  const MMRESULT r = waveOutUnprepareHeader(m_hWaveOut, &m_pHeaders[i], sizeof(WAVEHDR));
  // Freed before the refill below, which looks for a free buffer.
  m_pInUse[i] = 0;
  bool ok = r == MMSYSERR_NOERROR || WaveOutErr("OnWOM_DONE", r);
  if (!m_bEndOfStream && !SendOutBuffer()) {
    ok = false;
    m_bFailed = true;
    StopOperation();
  }
  // The handle test keeps completion from running again once the device has been closed.
  // PlayComplete stands before ok so that it runs even after an error.
  if (BuffersInUse() == 0 && m_hWaveOut) return PlayComplete() && ok;
  return ok;
}

bool CWave::PlayComplete() {
  CloseWaveDevices();
  if (m_bTonePlay) CMediaDev::StaticOnPlayRecordComplete(this);
  m_bTonePlay = false;
  // For the digits "12", the end of the first tone finds index 1 below 2 and plays "2"; the end of
  // that one finds index 2 and goes idle. A failure drops the digits that remain.
  if (!m_bFailed && m_iNextPlayDigit < m_sPlayDigits.size()) {
    if (PlayNextDigit()) return true;
    m_bFailed = true;
  }
  m_sPlayDigits.clear();
  m_iNextPlayDigit = 0;
  const bool ok = !m_bFailed;
  m_bFailed = false;
  return SetState(DEVSTATE_Idle, ok, __FILE__, __LINE__);
}

bool CWave::StartTone(const CTone& tone) {
  CStream* stream = nullptr;
  if (!CStreamMgr::OpenTone(&stream, tone)) return false;
  const bool held = SetStream(*stream);
  CStreamMgr::Close(stream);
  if (!held) return false;
  // Set before StartPlay, which may finish or fail at once, and both ways out look at it.
  m_bTonePlay = true;
  return StartPlay();
}

bool CWave::DoPlayTone(const CTone& tone, const char* termDigits) {
  if (SetTermDigits(termDigits)) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  return StartTone(tone);
}

bool CWave::DoPlayDigits(const char* digits) {
  const std::string text = digits ? digits : "";
  // Null and empty text both succeed at once.
  if (text.empty()) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  if (text.size() > kWavePlayDigits)
    return Report(__LINE__, 15, "%d is too many digits to play. Max=%d", static_cast<int>(text.size()),
                  kWavePlayDigits + 1);
  m_sPlayDigits = text;
  m_iNextPlayDigit = 0;
  m_sTerm.clear();
  if (PlayNextDigit()) return true;
  m_sPlayDigits.clear();
  m_iNextPlayDigit = 0;
  return false;
}

bool CWave::PlayNextDigit() {
  CTone* tone = nullptr;
  // The index moves on before the tone starts, because a tone that ends immediately reaches
  // PlayComplete inside this call.
  const char digit = m_sPlayDigits[m_iNextPlayDigit++];
  if (!CToneMgr::OpenDTMF(digit, &tone)) return false;
  const bool ok = StartTone(*tone);
  CToneMgr::Close(*tone);
  return ok;
}
