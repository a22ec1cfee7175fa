// Format conditions of the single-step converters.
#include "cvt_internal.h"

namespace cvt {

namespace {

// Compares two formats field by field for the single-step converters: a wanted source value of
// kSame asks only that both sides be equal, otherwise each side must match its own value.
bool FieldFits(long from, long to, long wantFrom, long wantTo) {
  if (wantFrom == kSame) return from == to;
  return from == wantFrom && to == wantTo;
}

}  // namespace

bool Fits(const CDataFormat& from, const CDataFormat& to, const Shape& s) {
  // Any rate but 0 asks for equal rates; its value is not looked at.
  const bool rateFits = s.rate == 0 || from.GetSamplesPerSecond() == to.GetSamplesPerSecond();
  return FieldFits(from.GetCoding(), to.GetCoding(), s.codingFrom, s.codingTo) &&
         FieldFits(from.GetBitsPerSample(), to.GetBitsPerSample(), s.bitsFrom, s.bitsTo) &&
         FieldFits(from.GetChannelCount(), to.GetChannelCount(), s.channelsFrom, s.channelsTo) &&
         rateFits;
}

}  // namespace cvt
