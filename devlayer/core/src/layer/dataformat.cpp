// CDataFormat: data formats and their wave descriptions.
#include "velim/dataformat.h"
#include <cstdlib>
#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {

struct CodingTag {
  CODING coding;
  int16_t tag;
};

// Read in both directions, so each coding and each tag should appear once; with duplicates the
// first row would win.
const CodingTag kCodingTags[] = {
    {CODING_ADPCM, WAVE_FORMAT_OKI_ADPCM},  {CODING_Linear, WAVE_FORMAT_PCM},
    {CODING_Mulaw, WAVE_FORMAT_MULAW},      {CODING_Alaw, WAVE_FORMAT_ALAW},
    {CODING_TrueSpeech, WAVE_FORMAT_TRUESPEECH}, {CODING_IMA_ADPCM, WAVE_FORMAT_IMA_ADPCM},
    {CODING_GSM_610, WAVE_FORMAT_GSM610},
};

// a * b / c in 64 bits, rounded to nearest with halves away from zero; -1
// for a zero divisor or a result beyond 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = int64_t{a} * b;
  // Working on magnitudes lets one formula round both signs; the sign is put back afterwards.
  const int64_t ap = std::llabs(p), ac = std::llabs(int64_t{c});
  // Adding half the divisor rounds to nearest: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 * 1 / 2
  // gives -3.
  int64_t q = (ap + ac / 2) / ac;
  if ((p < 0) != (c < 0)) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int32_t>(q);
}

}  // namespace

// Codings without a row, such as CODING_G726, give 0.
int16_t CDataFormat::CodingToTag(CODING coding) {
  for (const CodingTag& ct : kCodingTags)
    if (ct.coding == coding) return ct.tag;
  return 0;
}

CODING CDataFormat::TagToCoding(int16_t tag) {
  for (const CodingTag& ct : kCodingTags)
    if (ct.tag == tag) return ct.coding;
  return CODING_Unknown;
}

// The int16_t braces select the constructor that takes a tag, not the one that takes a CODING.
CDataFormat::CDataFormat() : CDataFormat(int16_t{WAVE_FORMAT_PCM}, 11025, 8, 1) {}

CDataFormat::CDataFormat(CODING coding, long samplesPerSecond, int bitsPerSample, int channels) {
  Set(coding, samplesPerSecond, bitsPerSample, channels);
}

CDataFormat::CDataFormat(int16_t tag, long samplesPerSecond, int bitsPerSample, int channels) {
  Set(tag, samplesPerSecond, bitsPerSample, channels);
}

CDataFormat::~CDataFormat() = default;

bool CDataFormat::GetCoding(CODING* v) const { *v = m_eCoding; return true; }
bool CDataFormat::GetBitsPerSample(int* v) const { *v = m_iBitsPerSample; return true; }
bool CDataFormat::GetChannelCount(int* v) const { *v = m_iChannels; return true; }
bool CDataFormat::GetSamplesPerSecond(long* v) const { *v = m_lSamplesPerSecond; return true; }
bool CDataFormat::GetWaveFormatTag(int16_t* v) const { *v = m_sWaveFormatTag; return true; }

// Changes the tag along with the coding, whereas SetWaveFormatTag leaves the coding as it was.
// Calling both in the other order therefore loses the tag set by hand.
bool CDataFormat::SetCoding(CODING coding) {
  m_eCoding = coding;
  m_sWaveFormatTag = CodingToTag(coding);
  return true;
}

bool CDataFormat::SetWaveFormatTag(int16_t tag) { m_sWaveFormatTag = tag; return true; }
bool CDataFormat::SetBitsPerSample(int bits) { m_iBitsPerSample = bits; return true; }
bool CDataFormat::SetSamplesPerSecond(long rate) { m_lSamplesPerSecond = rate; return true; }
bool CDataFormat::SetChannelCount(int channels) { m_iChannels = channels; return true; }

bool CDataFormat::Set(const CDataFormat& o) {
  m_eCoding = o.m_eCoding;
  m_sWaveFormatTag = o.m_sWaveFormatTag;
  m_iBitsPerSample = o.m_iBitsPerSample;
  m_lSamplesPerSecond = o.m_lSamplesPerSecond;
  m_iChannels = o.m_iChannels;
  return true;
}

bool CDataFormat::Set(CODING coding, long samplesPerSecond, int bitsPerSample, int channels) {
  SetCoding(coding);
  m_iBitsPerSample = bitsPerSample;
  m_lSamplesPerSecond = samplesPerSecond;
  m_iChannels = channels;
  return true;
}

// A tag without a row is kept as given, and the coding becomes CODING_Unknown.
bool CDataFormat::Set(int16_t tag, long samplesPerSecond, int bitsPerSample, int channels) {
  m_sWaveFormatTag = tag;
  m_eCoding = TagToCoding(tag);
  m_iBitsPerSample = bitsPerSample;
  m_lSamplesPerSecond = samplesPerSecond;
  m_iChannels = channels;
  return true;
}

// The tag counts as well as the coding, so two formats of equal coding differ if one had its tag
// set separately.
bool CDataFormat::operator==(const CDataFormat& o) const {
  return m_eCoding == o.m_eCoding && m_sWaveFormatTag == o.m_sWaveFormatTag &&
         m_iBitsPerSample == o.m_iBitsPerSample && m_lSamplesPerSecond == o.m_lSamplesPerSecond &&
         m_iChannels == o.m_iChannels;
}

// The plain fields are filled before the tag is checked. For an unsupported tag the result is
// false, with nBlockAlign and nAvgBytesPerSec left as the caller had them.
bool CDataFormat::GetWaveFormat(WAVEFORMATEX* wf) const {
  wf->wFormatTag = static_cast<uint16_t>(m_sWaveFormatTag);
  wf->nChannels = static_cast<uint16_t>(m_iChannels);
  wf->nSamplesPerSec = static_cast<uint32_t>(m_lSamplesPerSecond);
  wf->wBitsPerSample = static_cast<uint16_t>(m_iBitsPerSample);
  wf->cbSize = 0;
  switch (m_sWaveFormatTag) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
      // 16 bits and 2 channels give a block of 4 bytes, and 8000 samples per second then give
      // 32000 bytes.
      wf->nBlockAlign = static_cast<uint16_t>((m_iBitsPerSample / 8) * m_iChannels);
      wf->nAvgBytesPerSec = static_cast<uint32_t>(wf->nBlockAlign * m_lSamplesPerSecond);
      return true;
    case WAVE_FORMAT_OKI_ADPCM:
      wf->nBlockAlign = 1;
      // Two samples share a byte: 8000 samples per second give 4000 bytes.
      wf->nAvgBytesPerSec = static_cast<uint32_t>(m_lSamplesPerSecond / 2);
      return true;
    case WAVE_FORMAT_TRUESPEECH:
      wf->nBlockAlign = 1;
      wf->nAvgBytesPerSec = static_cast<uint32_t>(m_lSamplesPerSecond * 2);
      return true;
    default:
      ERRSTORE();
      Err_(1, "This Wave format not supported %d %s", m_sWaveFormatTag, CodingToStr(m_eCoding));
      return false;
  }
}

// Block size and byte rate of the input are not kept; GetWaveFormat derives them anew.
bool CDataFormat::SetWaveFormat(const WAVEFORMATEX& wf) {
  return Set(static_cast<int16_t>(wf.wFormatTag), static_cast<long>(wf.nSamplesPerSec),
             wf.wBitsPerSample, wf.nChannels);
}

// Zero bits give 1 so that BytesToTenths has a divisor. Otherwise 4 bits, 1 channel and 6000
// samples give 24000 / 8 = 3000.
long CDataFormat::BytesPerSecond() const {
  if (m_iBitsPerSample == 0) return 1;
  return MulDiv(m_iBitsPerSample * m_iChannels, static_cast<int32_t>(m_lSamplesPerSecond), 8);
}

// At 11025 bytes per second 15 tenths are 16537.5, rounded to 16538 bytes. A result beyond 32 bits
// is stored as -1.
bool CDataFormat::TenthsToBytes(long tenths, long* bytes) const {
  *bytes = MulDiv(static_cast<int32_t>(BytesPerSecond()), static_cast<int32_t>(tenths), 10);
  return true;
}

// The inverse of TenthsToBytes: 16538 bytes at 11025 per second come to 15.0005, so 15 tenths. A
// zero byte rate stores -1.
bool CDataFormat::BytesToTenths(long bytes, long* tenths) const {
  *tenths = MulDiv(static_cast<int32_t>(bytes), 10, static_cast<int32_t>(BytesPerSecond()));
  return true;
}
