// The converter manager's chain search. Each pass extends every chain of the
// previous pass by every factory but the one that made its last link; the
// new chains of a pass are visited in the reverse order of their creation.
#include <cstddef>
#include <deque>
#include "cvtchain.h"
#include "velim/converter.h"
#include "velim/cvtmgr.h"
#include "velim/errors.h"

namespace {

constexpr const char* kSearchSource = "CvtMgr";
constexpr int kMaxSteps = 8;

bool SameFormat(const CDataFormat& a, const CDataFormat& b) {
  return a.GetCoding() == b.GetCoding() && a.GetBitsPerSample() == b.GetBitsPerSample() &&
         a.GetChannelCount() == b.GetChannelCount() &&
         a.GetSamplesPerSecond() == b.GetSamplesPerSecond();
}

bool FieldMatches(long have, long want) { return have == kCvtAny || have == want; }

bool Matches(const CDataFormat& f, const CDataFormat& to) {
  return f.GetCoding() == to.GetCoding() && FieldMatches(f.GetBitsPerSample(), to.GetBitsPerSample()) &&
         FieldMatches(f.GetSamplesPerSecond(), to.GetSamplesPerSecond()) &&
         FieldMatches(f.GetChannelCount(), to.GetChannelCount());
}

bool Contains(const CvtChain& chain, const CDataFormat& f) {
  for (const CvtLink& link : chain)
    if (SameFormat(link.format, f)) return true;
  return false;
}

// The last link becomes the target; open bits and rates take the value of
// the nearest following link that has one.
bool Resolve(CvtChain& chain, const CDataFormat& to) {
  chain.back().format.Set(to);
  for (size_t i = chain.size() - 1; i-- > 0;) {
    CDataFormat& f = chain[i].format;
    const CDataFormat& next = chain[i + 1].format;
    if (f.GetBitsPerSample() == kCvtAny) {
      if (next.GetBitsPerSample() == kCvtAny) {
        ErrStore(kSearchSource, __LINE__);
        return Err_(9, "Internal error fixed BitsPerSample not found"), false;
      }
      f.SetBitsPerSample(next.GetBitsPerSample());
    }
    if (f.GetSamplesPerSecond() == kCvtAny) {
      if (next.GetSamplesPerSecond() == kCvtAny) {
        ErrStore(kSearchSource, __LINE__);
        return Err_(10, "Internal error fixed SamplesPerSecond not found"), false;
      }
      f.SetSamplesPerSecond(next.GetSamplesPerSecond());
    }
  }
  return true;
}

}  // namespace

bool SearchChain(CCvtFactory* const* factories, long count, const CDataFormat& from,
                 const CDataFormat& to, CvtChain* chain, bool* found) {
  *found = false;
  std::deque<CvtChain> current{CvtChain{CvtLink{-1, from}}};
  for (int pass = 1; pass <= kMaxSteps; ++pass) {
    std::deque<CvtChain> future;
    for (const CvtChain& c : current) {
      for (long index = 0; index < count; ++index) {
        if (index == c.back().factory) continue;
        CDataFormat start(c.back().format), next;
        bool ok = false;
        if (!factories[index]->Constrain(start, next, &ok)) return false;
        if (!ok || Contains(c, next)) continue;
        future.push_front(c);
        future.front().push_back(CvtLink{index, next});
        if (Matches(next, to)) {
          *chain = future.front();
          *found = true;
          return Resolve(*chain, to);
        }
      }
    }
    current.swap(future);
  }
  return true;
}
