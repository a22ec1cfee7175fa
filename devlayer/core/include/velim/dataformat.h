// CDataFormat: coding, wave format tag, bits, rate and channels of the data
// that flows through streams, converters and devices. Coding and tag are
// kept consistent: setting either derives the other (SetWaveFormatTag alone
// leaves the coding as it is).
#pragma once
#include <cstdint>
#include "velim/enums.h"
#include "velim/waveformat.h"

class CDataFormat {
 public:
  CDataFormat();
  CDataFormat(CODING coding, long samplesPerSecond, int bitsPerSample, int channels);
  CDataFormat(int16_t waveFormatTag, long samplesPerSecond, int bitsPerSample, int channels);
  virtual ~CDataFormat();

  CODING GetCoding() const { return m_eCoding; }
  int GetBitsPerSample() const { return m_iBitsPerSample; }
  int GetChannelCount() const { return m_iChannels; }
  long GetSamplesPerSecond() const { return m_lSamplesPerSecond; }
  int16_t GetWaveFormatTag() const { return m_sWaveFormatTag; }

  bool GetCoding(CODING* v) const;
  bool GetBitsPerSample(int* v) const;
  bool GetChannelCount(int* v) const;
  bool GetSamplesPerSecond(long* v) const;
  bool GetWaveFormatTag(int16_t* v) const;

  bool SetCoding(CODING coding);
  bool SetWaveFormatTag(int16_t tag);
  bool SetBitsPerSample(int bits);
  bool SetSamplesPerSecond(long rate);
  bool SetChannelCount(int channels);

  bool Set(const CDataFormat& other);
  bool Set(CODING coding, long samplesPerSecond, int bitsPerSample, int channels);
  bool Set(int16_t waveFormatTag, long samplesPerSecond, int bitsPerSample, int channels);

  bool operator==(const CDataFormat& other) const;

  // False (error reported) for a tag without a known block layout.
  bool GetWaveFormat(WAVEFORMATEX* wf) const;
  bool SetWaveFormat(const WAVEFORMATEX& wf);

  bool TenthsToBytes(long tenths, long* bytes) const;
  bool BytesToTenths(long bytes, long* tenths) const;

  static int16_t CodingToTag(CODING coding);
  static CODING TagToCoding(int16_t tag);

 private:
  long BytesPerSecond() const;

  CODING m_eCoding;
  int16_t m_sWaveFormatTag;
  int m_iBitsPerSample;
  long m_lSamplesPerSecond;
  int m_iChannels;
};
