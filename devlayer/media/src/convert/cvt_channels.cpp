// Channel converters: mono to stereo by doubling, stereo to mono by keeping
// the left channel. Expanding ones work from the end of the buffer backwards.
#include <cstring>
#include "cvt_internal.h"
#include "velim/converters.h"

using cvt::kSame;

namespace {

// Changes the channel count in place by moving whole samples, without looking at their value, so
// the coding may be anything that is equal on both sides. The four converters differ only in
// sample size and direction: each passes its count of whole units and their size to Double or
// Halve, then works out the output length from the same count. Nothing is carried from one call to
// the next.
bool FitsChannels(const CDataFormat& from, const CDataFormat& to, int bits, int chFrom, int chTo) {
  return cvt::Fits(from, to, {kSame, kSame, bits, bits, chFrom, chTo, kSame});
}

// Repeats every unit of 'size' bytes twice, in place.
void Double(uint8_t* p, long units, int size) {
  // Unit i lands in places 2i and 2i + 1, never below its own, so going down leaves the unread
  // units intact. Units A B become A B B B, then A A B B.
  for (long i = units - 1; i >= 0; --i) {
    std::memmove(p + 2 * i * size + size, p + i * size, size);
    std::memmove(p + 2 * i * size, p + i * size, size);
  }
}

// Keeps the first unit of every pair of units of 'size' bytes, in place.
void Halve(uint8_t* p, long pairs, int size) {
  // Unit i comes from place 2i, at or above its target, so going up overwrites nothing still
  // needed: L0 R0 L1 R1 begins with L0 L1 afterwards. The first unit is copied onto itself, which
  // memmove allows.
  for (long i = 0; i < pairs; ++i) std::memmove(p + i * size, p + 2 * i * size, size);
}

}  // namespace

const char* CCvt161To2::GetName() { return "161To2"; }
bool CCvt161To2::GetBlockSizes(long* in, long* out) { return *in = 2, *out = 4, true; }
bool CCvt161To2::Clone(CConverter** out) { return cvt::CloneAs<CCvt161To2>(out, "Cvt161To2"); }
bool CCvt161To2::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = FitsChannels(f, t, 16, 1, 2);
  return true;
}
bool CCvt161To2::DoConvert(void* buffer, long bytes, long* out) {
  // The division drops an odd last byte, and the length leaves it out too: 5 bytes are 2 samples
  // and give 8 bytes.
  Double(static_cast<uint8_t*>(buffer), bytes / 2, 2);
  *out = bytes / 2 * 4;
  return true;
}

const char* CCvt162To1::GetName() { return "162To1"; }
bool CCvt162To1::GetBlockSizes(long* in, long* out) { return *in = 4, *out = 2, true; }
bool CCvt162To1::Clone(CConverter** out) { return cvt::CloneAs<CCvt162To1>(out, "Cvt162To1"); }
bool CCvt162To1::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = FitsChannels(f, t, 16, 2, 1);
  return true;
}
bool CCvt162To1::DoConvert(void* buffer, long bytes, long* out) {
  // A frame is 4 bytes, so 6 bytes hold one whole frame and give 2 bytes.
  Halve(static_cast<uint8_t*>(buffer), bytes / 4, 2);
  *out = bytes / 4 * 2;
  return true;
}

const char* CCvt81To2::GetName() { return "81To2"; }
bool CCvt81To2::GetBlockSizes(long* in, long* out) { return *in = 1, *out = 2, true; }
bool CCvt81To2::Clone(CConverter** out) { return cvt::CloneAs<CCvt81To2>(out, "Cvt81To2"); }
bool CCvt81To2::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = FitsChannels(f, t, 8, 1, 2);
  return true;
}
bool CCvt81To2::DoConvert(void* buffer, long bytes, long* out) {
  // Samples are single bytes here, so the byte count is already the unit count.
  Double(static_cast<uint8_t*>(buffer), bytes, 1);
  *out = 2 * bytes;
  return true;
}

const char* CCvt82To1::GetName() { return "82To1"; }
bool CCvt82To1::GetBlockSizes(long* in, long* out) { return *in = 2, *out = 1, true; }
bool CCvt82To1::Clone(CConverter** out) { return cvt::CloneAs<CCvt82To1>(out, "Cvt82To1"); }
bool CCvt82To1::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = FitsChannels(f, t, 8, 2, 1);
  return true;
}
bool CCvt82To1::DoConvert(void* buffer, long bytes, long* out) {
  // Two bytes make a frame; a lone last byte is dropped.
  Halve(static_cast<uint8_t*>(buffer), bytes / 2, 1);
  *out = bytes / 2;
  return true;
}
