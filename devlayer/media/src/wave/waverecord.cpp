// CWave: recording from the wave-in device, with its time limit and
// silence detection.
#include <algorithm>

#include "velim/errors.h"
#include "velim/stream.h"
#include "wave.h"

// Records from the wave-in device into the current stream. The start opens the device in the
// stream's format, queues the buffers and sets the limits; each WIM_DATA message then has its
// audio written and its buffer queued again. The time limit, silence, dry input or an error calls
// StopRecording, which makes the device hand back the remaining buffers. Their messages still pass
// through OnWimData, and the last one leads to RecordComplete.
bool CWave::OpenWaveIn() {
  if (!StreamFormat(&m_Format)) return false;
  const MMRESULT r = waveInOpen(&m_hWaveIn, static_cast<UINT>(m_iWaveInId), &m_Format,
                                static_cast<uintptr_t>(GetHiddenWindow()), 0, CALLBACK_WINDOW);
  if (r == MMSYSERR_NOERROR) return true;
  m_hWaveIn = 0;
  return WaveInErr("OpenWaveDevice", r);
}

bool CWave::DoRecordMemory(long maxTime, long maxSilence, const char* termDigits) {
  if (SetTermDigits(termDigits)) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  if (!OpenWaveIn()) return FailStart(true);
  m_bEndOfStream = false;
  m_bFailed = false;
  // Every buffer is queued before waveInStart, so the device has somewhere to put the first audio.
  for (int i = 0; i < kWaveBufferCount; ++i)
    if (!SendInBuffer()) return FailStart(true);
  m_lRecorded = 0;
  // The limit is kept in bytes: 10 seconds at 16000 bytes a second are 160000. A negative time
  // counts as 0, which ends the recording at the first buffer with nothing written.
  m_lRecordLimit = std::max(0L, maxTime) * static_cast<long>(m_Format.nAvgBytesPerSec);
  m_Silence.Stop();
  // Silence as long as the time limit could not end the recording any sooner: 5 of 60 seconds
  // turns detection on, 60 of 60 leaves it off.
  if (maxSilence >= 1 && maxSilence < maxTime) m_Silence.Start(m_Format, maxSilence);
  const MMRESULT r = waveInStart(m_hWaveIn);
  if (r != MMSYSERR_NOERROR) return WaveInErr("DoRecordMemory", r), FailStart(true);
  return true;
}

bool CWave::SendInBuffer() {
  const int i = FirstFreeBuffer();
  if (i < 0) return Report(__LINE__, 27, "Internal error:  CWave::SendInBuffer, no free buffers");
  WAVEHDR& hdr = m_pHeaders[i];
  // Playing uses the same headers and cuts dwBufferLength to what it read, so the length is set
  // again from dwUser for each recording pass.
  hdr.dwBufferLength = static_cast<DWORD>(hdr.dwUser);
  hdr.dwBytesRecorded = 0;
  hdr.dwFlags = 0;
  MMRESULT r = waveInPrepareHeader(m_hWaveIn, &hdr, sizeof hdr);
  if (r != MMSYSERR_NOERROR) return WaveInErr("SendInBuffer1", r);
  r = waveInAddBuffer(m_hWaveIn, &hdr, sizeof hdr);
  if (r != MMSYSERR_NOERROR) {
    waveInUnprepareHeader(m_hWaveIn, &hdr, sizeof hdr);
    return WaveInErr("SendInBuffer2", r);
  }
  m_pInUse[i] = 1;
  return true;
}

// Writes what the buffer holds, never past the time limit.
bool CWave::WriteRecorded(const WAVEHDR& hdr, long* kept) {
  *kept = std::min(static_cast<long>(hdr.dwBytesRecorded), std::max(0L, m_lRecordLimit - m_lRecorded));
  // Nothing to keep is a success, and the stream is not touched. With a limit of 160000 and 158000
  // already recorded, a 4000-byte buffer keeps 2000.
  if (*kept == 0) return true;
  CStream* stream = nullptr;
  long written = 0;
  if (!GetStream(&stream) || !stream->Write(hdr.lpData, *kept, &written)) return false;
  if (written != *kept)
    return Report(__LINE__, 32, "Internal error:  Incomplete write, attempted=%ld written=%ld", *kept, written);
  return true;
}

bool CWave::OnWimData(WPARAM handle, LPARAM lParam) {
  if (handle != m_hWaveIn) {
    if (!m_hWaveIn) return true;  // left over from a device already closed
    return Report(__LINE__, 11, "Internal error: Unexpected WIM_DATA");
  }
  const int i = FindBuffer(lParam);
  if (i < 0) return Report(__LINE__, 12, "Internal error: WIM_DATA: no match for header address");
  WAVEHDR& hdr = m_pHeaders[i];
  const MMRESULT r = waveInUnprepareHeader(m_hWaveIn, &hdr, sizeof hdr);
  m_pInUse[i] = 0;
  bool ok = r == MMSYSERR_NOERROR || WaveInErr("OnWIM_DATA", r);
  long kept = 0;
  // This comes before the test for the end, so audio in buffers handed back by a stop is still
  // saved, up to the limit.
  if (!WriteRecorded(hdr, &kept)) {
    ok = false;
    m_bFailed = true;
    // StopRecording sets m_bEndOfStream, so the block below neither stops again nor queues another
    // buffer.
    if (!m_bEndOfStream) StopRecording();
  }
  m_lRecorded += kept;
  if (!m_bEndOfStream) {
    bool stop = hdr.dwBytesRecorded == 0 || m_lRecorded >= m_lRecordLimit;  // dry input or time up
    if (!stop && m_Silence.IsEnabled()) {
      long frames = 0, silent = 0;
      // The whole buffer is counted, in frames. A format the detector cannot handle is reported
      // and turns detection off, while the recording itself goes on, so the error appears once
      // rather than for every buffer.
      switch (CWaveSilenceDetector::CountSilent(m_Format, hdr.lpData, static_cast<long>(hdr.dwBytesRecorded),
                                                &frames, &silent)) {
        case CWaveSilenceDetector::Count::NotPcm:
          ok = Report(__LINE__, 33, "Wave format not supported. Silence detection requires PCM sampling");
          m_Silence.Stop();
          break;
        case CWaveSilenceDetector::Count::BadBits:
          ok = Report(__LINE__, 34, "Wave format not supported. Silence detection not supported with %d bits/sample",
                      m_Format.wBitsPerSample);
          m_Silence.Stop();
          break;
        case CWaveSilenceDetector::Count::Ok:
          stop = m_Silence.Update(frames, silent);
          break;
      }
    }
    if (stop) {
      // The stop stands before ok so that it runs even after an earlier error.
      ok = StopRecording() && ok;
    } else if (!SendInBuffer()) {
      ok = false;
      m_bFailed = true;
      StopRecording();
    }
  }
  // Also reached in the same call as the stop, when this was the last buffer out. Until all are
  // back the device must stay open, as the headers are still queued to it.
  if (m_bEndOfStream && BuffersInUse() == 0 && m_hWaveIn) return RecordComplete() && ok;
  return ok;
}

bool CWave::StopRecording() {
  // Set before the reset, so that buffers it hands back are not queued again.
  m_bEndOfStream = true;
  m_Silence.Stop();
  const MMRESULT r = waveInReset(m_hWaveIn);
  return r == MMSYSERR_NOERROR || WaveInErr("ResetWaveDevice", r);
}

bool CWave::RecordComplete() {
  CloseWaveDevices();
  const bool ok = !m_bFailed;
  m_bFailed = false;
  return SetState(DEVSTATE_Idle, ok, __FILE__, __LINE__);
}
