// G.711 converters: one table lookup per sample, straight between 16-bit
// linear and the 8-bit codes.
#include "cvt_internal.h"
#include "g711.h"
#include "velim/converters.h"

using cvt::kSame;

namespace {

// Translates between 16-bit samples and 8-bit codes in the caller's buffer. Each converter picks a
// table from g711::GetTables and passes it to Encode or Decode, which do the work for both laws.
// Encode shrinks the data and runs forwards, Decode doubles it and runs backwards, so that neither
// overwrites input it has yet to read. Samples are independent of each other, so channels may be
// interleaved and no state is kept between calls.
void Encode(void* buffer, long bytes, long* out, const uint8_t* table) {
  auto* p = static_cast<uint8_t*>(buffer);
  const long n = bytes / 2;
  // The two bytes, low one first, form an index from 0 to 65535, so the table is ordered by bit
  // pattern and not by signed value: sample -1 reads entry 65535. Byte i is written after bytes 2i
  // and 2i + 1 are read.
  for (long i = 0; i < n; ++i) p[i] = table[p[2 * i] | (p[2 * i + 1] << 8)];
  *out = n;
}

// Backwards, as a sample takes twice a code's room. Eight codes a step, read
// before their samples are written: the samples of codes i to i + 7 fill
// bytes 2i to 2i + 15, none of which holds a code still to be read.
void Decode(void* buffer, long bytes, long* out, const int16_t* table) {
  auto* p = static_cast<uint8_t*>(buffer);
  long i = bytes;
  // Takes single codes off the end until a multiple of 8 is left: of 21 codes, 20 down to 16 go
  // here and two steps of eight remain.
  while (i % 8) {
    --i;
    cvt::Store16(p + 2 * i, table[p[i]]);
  }
  while (i > 0) {
    i -= 8;
    uint8_t codes[8];
    std::memcpy(codes, p + i, sizeof codes);
    int16_t samples[8];
    // All eight samples are made in a local array first, since for i = 0 they land on the very
    // codes they come from.
    for (int k = 0; k < 8; ++k) samples[k] = table[codes[k]];
    std::memcpy(p + 2 * i, samples, sizeof samples);
  }
  *out = 2 * bytes;
}

bool Fits(const CDataFormat& f, const CDataFormat& t, CODING from, CODING to) {
  const int bitsFrom = from == CODING_Linear ? 16 : 8;
  // The sizes add up to 24, so 16 bits pairs with 8. Channels and rate must only be equal on both
  // sides.
  return cvt::Fits(f, t, {from, to, bitsFrom, 24 - bitsFrom, kSame, kSame, kSame});
}

}  // namespace

const char* CCvt16LinTo8A::GetName() { return "16LinTo8A"; }
bool CCvt16LinTo8A::GetBlockSizes(long* in, long* out) { return *in = 2, *out = 1, true; }
bool CCvt16LinTo8A::Clone(CConverter** out) { return cvt::CloneAs<CCvt16LinTo8A>(out, "Cvt16LinTo8A"); }
bool CCvt16LinTo8A::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = Fits(f, t, CODING_Linear, CODING_Alaw);
  return true;
}
bool CCvt16LinTo8A::DoConvert(void* buffer, long bytes, long* out) {
  // Encode halves the length and drops an odd last byte.
  Encode(buffer, bytes, out, g711::GetTables().alaw);
  return true;
}

const char* CCvt8ATo16Lin::GetName() { return "8ATo16Lin"; }
bool CCvt8ATo16Lin::GetBlockSizes(long* in, long* out) { return *in = 1, *out = 2, true; }
bool CCvt8ATo16Lin::Clone(CConverter** out) { return cvt::CloneAs<CCvt8ATo16Lin>(out, "Cvt8ATo16Lin"); }
bool CCvt8ATo16Lin::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = Fits(f, t, CODING_Alaw, CODING_Linear);
  return true;
}
bool CCvt8ATo16Lin::DoConvert(void* buffer, long bytes, long* out) {
  // The buffer must hold twice the input; Convert has checked that before this runs.
  Decode(buffer, bytes, out, g711::GetTables().fromAlaw);
  return true;
}

const char* CCvt16LinTo8Mu::GetName() { return "16LinTo8Mu"; }
bool CCvt16LinTo8Mu::GetBlockSizes(long* in, long* out) { return *in = 2, *out = 1, true; }
bool CCvt16LinTo8Mu::Clone(CConverter** out) {
  return cvt::CloneAs<CCvt16LinTo8Mu>(out, "Cvt16LinTo8Mu");
}
bool CCvt16LinTo8Mu::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = Fits(f, t, CODING_Linear, CODING_Mulaw);
  return true;
}
bool CCvt16LinTo8Mu::DoConvert(void* buffer, long bytes, long* out) {
  Encode(buffer, bytes, out, g711::GetTables().mulaw);
  return true;
}

const char* CCvt8MuTo16Lin::GetName() { return "8MuTo16Lin"; }
bool CCvt8MuTo16Lin::GetBlockSizes(long* in, long* out) { return *in = 1, *out = 2, true; }
bool CCvt8MuTo16Lin::Clone(CConverter** out) {
  return cvt::CloneAs<CCvt8MuTo16Lin>(out, "Cvt8MuTo16Lin");
}
bool CCvt8MuTo16Lin::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = Fits(f, t, CODING_Mulaw, CODING_Linear);
  return true;
}
bool CCvt8MuTo16Lin::DoConvert(void* buffer, long bytes, long* out) {
  Decode(buffer, bytes, out, g711::GetTables().fromMulaw);
  return true;
}
