// Silence detection of a wave recording: the audio is cut into blocks of
// 1/640 s; a block is silent when more than 90 % of its samples lie within
// 5 % of full scale around the zero line; silence is detected once more
// than 640 x maximum-silence blocks in a row were silent. Buffers need not
// line up with blocks: a buffer's silent samples are shared out over the
// blocks it touches in proportion to the samples each gets.
#pragma once
#include "velim/waveformat.h"

class CWaveSilenceDetector {
 public:
  static constexpr int kThresholdPercentage = 5;
  static constexpr int kSilentSamplePercentage = 90;
  static constexpr int kBlocksPerSecond = 640;

  enum class Count { Ok, NotPcm, BadBits };

  void Start(const WAVEFORMATEX& format, long maxSilenceSeconds);
  void Stop() { m_bEnabled = false; }
  bool IsEnabled() const { return m_bEnabled; }
  // Frames of a buffer and how many of them are silent.
  static Count CountSilent(const WAVEFORMATEX& format, const void* data, long bytes, long* frames,
                           long* silent);
  // Credits a buffer of n frames, s of them silent; true once silence lasted.
  bool Update(long n, long s);

 private:
  bool m_bEnabled = false;
  long m_lBlockLength = 1;
  long m_lSilentThreshold = 0;
  long m_lBlocksNeeded = 0;
  long m_lBlockFrames = 0;
  long m_lBlockSilent = 0;
  long m_lSilentBlocks = 0;
};
