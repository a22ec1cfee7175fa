// 4-bit OKI ADPCM at 32 kbit/s through the shared coder.
#include <algorithm>
#include "cvt_internal.h"
#include "oki_coder.h"
#include "velim/converters.h"

using cvt::kSame;

namespace {

bool FitsAdpcm(const CDataFormat& f, const CDataFormat& t, CODING from, CODING to) {
  const int bitsFrom = from == CODING_Linear ? 16 : 4;
  return cvt::Fits(f, t, {from, to, bitsFrom, 20 - bitsFrom, 1, 1, kSame});
}

}  // namespace

bool CCvtADPCM::Reset() {
  m_lPredictor = 0;
  m_lStepIndex = 0;
  return true;
}

void CCvtADPCM::Decode(int code) {
  oki::Coder c{static_cast<int>(m_lPredictor), static_cast<int>(m_lStepIndex)};
  m_lPredictor = oki::Decode(c, code);
  m_lStepIndex = c.index;
}

int CCvtADPCM::Encode(int sample) {
  oki::Coder c{static_cast<int>(m_lPredictor), static_cast<int>(m_lStepIndex)};
  const int code = oki::Encode(c, sample);
  m_lPredictor = c.predictor;
  m_lStepIndex = c.index;
  return code;
}

const char* CCvt16LinTo4ADPCM::GetName() { return "16LinTo4ADPCM"; }
bool CCvt16LinTo4ADPCM::GetBlockSizes(long* in, long* out) { return *in = 4, *out = 1, true; }
bool CCvt16LinTo4ADPCM::Clone(CConverter** out) {
  return cvt::CloneAs<CCvt16LinTo4ADPCM>(out, "Cvt16LinTo4ADPCM");
}
bool CCvt16LinTo4ADPCM::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = FitsAdpcm(f, t, CODING_Linear, CODING_ADPCM);
  return true;
}

bool CCvt16LinTo4ADPCM::DoConvert(void* buffer, long bytes, long* out) {
  auto* p = static_cast<uint8_t*>(buffer);
  const long n = bytes / 2;
  for (long i = 0; i < n; ++i) {
    const int code = Encode(cvt::Load16(p + 2 * i));
    if (i % 2 == 0)
      p[i / 2] = static_cast<uint8_t>(code << 4);
    else
      p[i / 2] |= static_cast<uint8_t>(code);
  }
  *out = (n + 1) / 2;
  return true;
}

const char* CCvt4ADPCMTo16Lin::GetName() { return "4ADPCMTo16Lin"; }
bool CCvt4ADPCMTo16Lin::GetBlockSizes(long* in, long* out) { return *in = 1, *out = 4, true; }
bool CCvt4ADPCMTo16Lin::Clone(CConverter** out) {
  return cvt::CloneAs<CCvt4ADPCMTo16Lin>(out, "Cvt4ADPCMTo16Lin");
}
bool CCvt4ADPCMTo16Lin::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = FitsAdpcm(f, t, CODING_ADPCM, CODING_Linear);
  return true;
}

bool CCvt4ADPCMTo16Lin::DoConvert(void* buffer, long bytes, long* out) {
  auto* p = static_cast<uint8_t*>(buffer);
  // Decoding runs forwards, so the codes move to the end of the area first.
  std::memmove(p + 3 * bytes, p, bytes);
  const uint8_t* codes = p + 3 * bytes;
  for (long i = 0; i < bytes; ++i) {
    const uint8_t b = codes[i];
    Decode(b >> 4);
    cvt::Store16(p + 4 * i, static_cast<int16_t>(Predictor()));
    Decode(b & 15);
    cvt::Store16(p + 4 * i + 2, static_cast<int16_t>(Predictor()));
  }
  *out = 4 * bytes;
  return true;
}
