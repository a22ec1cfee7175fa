// CWaveSilenceDetector: counting silent samples and silent blocks.
#include "wavesilence.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void CWaveSilenceDetector::Start(const WAVEFORMATEX& f, long maxSilenceSeconds) {
  // The lower bounds of 1 keep the division defined and give Update a block it can fill. For 8 kHz
  // 16-bit mono, 16000 / (2 * 640) gives 12 frames a block and a threshold of 10, so 11 silent
  // frames are needed.
  const long align = std::max<long>(1, f.nBlockAlign);
  m_lBlockLength = std::max<long>(1, static_cast<long>(f.nAvgBytesPerSec) / (align * kBlocksPerSecond));
  m_lSilentThreshold = m_lBlockLength * kSilentSamplePercentage / 100;
  m_lBlocksNeeded = kBlocksPerSecond * maxSilenceSeconds;
  m_lBlockFrames = m_lBlockSilent = m_lSilentBlocks = 0;
  m_bEnabled = true;
}

CWaveSilenceDetector::Count CWaveSilenceDetector::CountSilent(const WAVEFORMATEX& f, const void* data,
                                                              long bytes, long* frames, long* silent) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return Count::NotPcm;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return Count::BadBits;
  const long channels = std::max<long>(1, f.nChannels);
  const long samples = bytes / (f.wBitsPerSample / 8);
  const auto* p = static_cast<const unsigned char*>(data);
  long quiet = 0;
  for (long i = 0; i < samples; ++i) {
    if (f.wBitsPerSample == 8) {
      // Integer division makes the limit 635 / 100 = 6, so codes 123 to 133 count as quiet around
      // the unsigned zero line of 128.
      quiet += std::abs(p[i] - 128) < kThresholdPercentage * 127 / 100;
    } else {
      int16_t v;
      std::memcpy(&v, p + 2 * i, 2);
      quiet += std::abs(static_cast<int>(v)) < kThresholdPercentage * 32767 / 100;
    }
  }
  *frames = samples / channels;
  *silent = quiet / channels;
  return Count::Ok;
}

bool CWaveSilenceDetector::Update(long n, long s) {
  bool detected = false;
  for (long left = n; left > 0;) {
    const long part = std::min(left, m_lBlockLength - m_lBlockFrames);
    m_lBlockFrames += part;
    // The product is formed in 64 bits, where long may have only 32, and the share rounds down: 19
    // silent of 20 frames credit 11 to a part of 12.
    m_lBlockSilent += static_cast<long>(static_cast<long long>(s) * part / n);
    left -= part;
    if (m_lBlockFrames < m_lBlockLength) break;
    if (m_lBlockSilent > m_lSilentThreshold) {
      // Detection does not clear the run: with one second allowed, the 641st silent block in a row
      // and those following it report true.
      if (++m_lSilentBlocks > m_lBlocksNeeded) detected = true;
    } else {
      m_lSilentBlocks = 0;
    }
    m_lBlockFrames = m_lBlockSilent = 0;
  }
  return detected;
}
