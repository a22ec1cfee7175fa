// 4-bit OKI ADPCM at 32 kbit/s. The predictor runs in 16-bit units with its
// low four bits clear (12-bit precision); steps are the OKI table times 16.
#include <algorithm>
#include "cvt_internal.h"
#include "oki_adpcm.h"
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
  const long step = oki::kStepSize[m_lStepIndex] * 16;
  long d = ((step * (((code & 7) << 1) | 1)) >> 3) & ~15L;
  if (code & 8) d = -d;
  m_lPredictor = std::clamp(m_lPredictor + d, -32768L, 32767L);
  m_lStepIndex = std::clamp(m_lStepIndex + oki::kIndexChange[code & 7], 0L, long{oki::kMaxStepIndex});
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

// The code of the sample's distance from the prediction in quarter steps,
// at most 7.
bool CCvt16LinTo4ADPCM::DoConvert(void* buffer, long bytes, long* out) {
  auto* p = static_cast<uint8_t*>(buffer);
  const long n = bytes / 2;
  for (long i = 0; i < n; ++i) {
    long e = cvt::Load16(p + 2 * i) - Predictor();
    int code = 0;
    if (e < 0) {
      code = 8;
      e = -e;
    }
    // min(7, 4e / step) by successive approximation.
    const long step = oki::kStepSize[StepIndex()] * 16;
    e *= 4;
    if (e >= 4 * step) code |= 4, e -= 4 * step;
    if (e >= 2 * step) code |= 2, e -= 2 * step;
    if (e >= step) code |= 1;
    Decode(code);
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
