// 4-bit OKI ADPCM at 32 kbit/s through the shared coder.
#include "cvt_internal.h"
#include "oki_coder.h"
#include "velim/converters.h"

using cvt::kSame;

namespace {

// Packs two 16-bit samples into one byte of two 4-bit codes and unpacks them again, in place and
// for mono at an unchanged rate. ADPCM codes depend on what came before, so each DoConvert loads
// the coder with State, runs it over the block and stores it with SetState. Blocks of one stream
// must therefore pass through the same converter in order, with Reset only between streams.
bool FitsAdpcm(const CDataFormat& f, const CDataFormat& t, CODING from, CODING to) {
  const int bitsFrom = from == CODING_Linear ? 16 : 4;
  // The two sizes add up to 20, so 16 bits on one side gives 4 on the other.
  return cvt::Fits(f, t, {from, to, bitsFrom, 20 - bitsFrom, 1, 1, kSame});
}

}  // namespace

// Puts the coder back to its default start; codes must be decoded from the same start they were
// encoded from.
bool CCvtADPCM::Reset() {
  SetState(oki::Coder{});
  return true;
}

oki::Coder CCvtADPCM::State() const {
  return {static_cast<int>(m_lPredictor), static_cast<int>(m_lStepIndex)};
}

// Without this the next block would start from stale values and its codes would no longer follow
// on.
void CCvtADPCM::SetState(const oki::Coder& c) {
  m_lPredictor = c.predictor;
  m_lStepIndex = c.index;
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
  oki::Coder c = State();
  // Byte i takes samples 2i and 2i + 1, read before anything is written over them.
  long i = 0;
  for (; i + 1 < n; i += 2) {
    // The earlier sample goes in the high four bits. It is encoded in a statement of its own
    // because the operands of | have no fixed order and each Encode changes the coder.
    const int high = oki::Encode(c, cvt::Load16(p + 2 * i));
    p[i / 2] = static_cast<uint8_t>(high << 4 | oki::Encode(c, cvt::Load16(p + 2 * i + 2)));
  }
  // An odd last sample takes a byte alone, its low four bits 0: 3 samples give (3 + 1) / 2 = 2
  // bytes.
  if (i < n) p[i / 2] = static_cast<uint8_t>(oki::Encode(c, cvt::Load16(p + 2 * i)) << 4);
  SetState(c);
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
  oki::Coder c = State();
  // Samples of code i end at byte 4i + 3, and code i lies at 3 * bytes + i, so writing reaches no
  // code before it is read; only the last code is overwritten by its own samples, after it is
  // decoded.
  for (long i = 0; i < bytes; ++i) {
    int first, second;
    oki::DecodeByte(c, codes[i], first, second);
    cvt::Store16(p + 4 * i, static_cast<int16_t>(first));
    cvt::Store16(p + 4 * i + 2, static_cast<int16_t>(second));
  }
  SetState(c);
  *out = 4 * bytes;
  return true;
}
