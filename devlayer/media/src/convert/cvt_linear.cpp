// Linear sample-size converters: 16-bit signed and 8-bit unsigned.
#include "cvt_internal.h"
#include "velim/converters.h"

using cvt::kSame;

// Changes linear samples between 16-bit signed and 8-bit unsigned, in place, by keeping or
// restoring the high byte and flipping its top bit. Shrinking runs forwards and expanding
// backwards, so unread input survives. Going down and up again loses the low byte.
const char* CCvt16LinTo8Lin::GetName() { return "16LinTo8Lin"; }
bool CCvt16LinTo8Lin::GetBlockSizes(long* in, long* out) { return *in = 2, *out = 1, true; }
bool CCvt16LinTo8Lin::Clone(CConverter** out) {
  return cvt::CloneAs<CCvt16LinTo8Lin>(out, "Cvt16LinTo8Lin");
}
bool CCvt16LinTo8Lin::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = cvt::Fits(f, t, {CODING_Linear, CODING_Linear, 16, 8, kSame, kSame, kSame});
  return true;
}
bool CCvt16LinTo8Lin::DoConvert(void* buffer, long bytes, long* out) {
  auto* p = static_cast<uint8_t*>(buffer);
  const long n = bytes / 2;
  // Flipping the top bit moves the signed zero to the unsigned middle, 0x80. The low byte is cut
  // off, not rounded: 0x1234 gives 0x12 ^ 0x80 = 0x92.
  for (long i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(p[2 * i + 1] ^ 0x80);
  *out = n;
  return true;
}

const char* CCvt8LinTo16Lin::GetName() { return "8LinTo16Lin"; }
bool CCvt8LinTo16Lin::GetBlockSizes(long* in, long* out) { return *in = 1, *out = 2, true; }
bool CCvt8LinTo16Lin::Clone(CConverter** out) {
  return cvt::CloneAs<CCvt8LinTo16Lin>(out, "Cvt8LinTo16Lin");
}
bool CCvt8LinTo16Lin::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = cvt::Fits(f, t, {CODING_Linear, CODING_Linear, 8, 16, kSame, kSame, kSame});
  return true;
}
bool CCvt8LinTo16Lin::DoConvert(void* buffer, long bytes, long* out) {
  auto* p = static_cast<uint8_t*>(buffer);
  for (long i = bytes - 1; i >= 0; --i) {
    // The high byte must be written first: for i = 0 the low byte is the source itself, and
    // clearing it would lose the sample. 0x92 becomes 0x1200.
    p[2 * i + 1] = static_cast<uint8_t>(p[i] ^ 0x80);
    p[2 * i] = 0;
  }
  *out = 2 * bytes;
  return true;
}
