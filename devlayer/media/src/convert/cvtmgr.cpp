// CCvtMgr: factory table, chain cache and the building of chains into one
// converter. The lock serialises registration, the cache, the search and
// Shutdown; Close and the copy path take no lock.
#include "velim/cvtmgr.h"
#include <cstring>
#include <list>
#include <new>
#include <typeinfo>
#include "cvtchain.h"
#include "cvtfactories.h"
#include "velim/critsec.h"
#include "velim/cvtpair.h"
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/layer.h"

namespace {

// Turns a pair of data formats into one open converter. Open registers the factories on first use,
// takes the saved chain for the pair or searches for a new one, and has Build open one converter
// per step and nest them in pairs. Chains record factories by table index, so Shutdown drops the
// table and the saved chains together, after which the next Open registers again. The caller owns
// what Open and CloneConverter return and gives it back through Close.
constexpr const char* kSource = "CvtMgr";
constexpr long kMaxFactories = 64;

// registered tells that registration was attempted, registration how it ended. Only the slots of
// factories below count are in use.
struct State {
  CCvtFactory* factories[kMaxFactories] = {};
  long count = 0;
  bool registered = false;
  bool registration = false;
  std::list<CvtChain> saved;
  long cacheHits = 0;
};

// Must let the same thread enter again: EnsureRegistered holds it while RegisterFactory takes it.
CStaticCritSec s_lock;

State& St() {
  static State* const state = new State;  // outlives every static user
  return *state;
}

const ShutdownRegistration s_shutdown(ShutdownStep::Converters, [] { CCvtMgr::Shutdown(); });

// Registers the fifteen factories once; the result is kept for later callers.
bool EnsureRegistered() {
  CCritSecLock lock(s_lock);
  State& s = St();
  if (s.registered) return s.registration;
  // Set before the loop, so a failed registration is not tried again until Shutdown clears the
  // flag.
  s.registered = true;
  long count = 0;
  CCvtFactory* const* table = RegisteredFactories(&count);
  bool ok = true;
  for (long i = 0; i < count && ok; ++i) ok = CCvtMgr::RegisterFactory(table[i]);
  s.registration = ok;
  return ok;
}

// The result points into the saved list, so it may be used only while the lock is held.
const CvtChain* FindSaved(const CDataFormat& from, const CDataFormat& to) {
  for (const CvtChain& c : St().saved)
    if (c.front().format == from && c.back().format == to) return &c;
  return nullptr;
}

// A step that was created but does not open is deleted here, so the caller has nothing to free
// after that failure.
bool OpenStep(long factory, const CDataFormat& from, const CDataFormat& to, CConverter** out) {
  if (!St().factories[factory]->Create(out)) return false;
  if ((*out)->Open(from, to)) return true;
  delete *out;
  *out = nullptr;
  return false;
}

// Link 0 is the source format with factory -1, so the steps start at link 1. Formats A, B, C, D
// give the steps A-B, B-C and C-D, nested to the left: the pair of A-B and B-C, opened from A to
// C, becomes the first part of a pair opened from A to D.
bool Build(const CvtChain& chain, CConverter** out) {
  const CDataFormat& from = chain.front().format;
  CConverter* result = nullptr;
  for (size_t i = 1; i < chain.size(); ++i) {
    CConverter* step = nullptr;
    if (!OpenStep(chain[i].factory, chain[i - 1].format, chain[i].format, &step)) {
      // Close rather than delete, as result may already be a pair whose parts must go too.
      if (result) CCvtMgr::Close(*result);
      return false;
    }
    if (!result) {
      result = step;
      continue;
    }
    auto* pair = new (std::nothrow) CCvtPair(result, step, chain[i - 1].format);
    if (!pair) {
      // Without the pair, result and step are still separate, and each has to be freed.
      CCvtMgr::Close(*result);
      delete step;
      ErrStore(kSource, __LINE__);
      return Err_(4, "Not enough memory to create converter pair."), false;
    }
    result = pair;
    // The pair now holds step, so closing result frees every step built so far.
    if (!result->Open(from, chain[i].format)) return CCvtMgr::Close(*result), false;
  }
  *out = result;
  return true;
}

// The cached or newly found chain for the pair; null when none exists.
bool ChainFor(const CDataFormat& from, const CDataFormat& to, const CvtChain** chain) {
  State& s = St();
  *chain = FindSaved(from, to);
  if (*chain) {
    ++s.cacheHits;
    return true;
  }
  CvtChain found;
  bool ok = false;
  if (!SearchChain(s.factories, s.count, from, to, &found, &ok)) return false;
  if (!ok) return true;
  // A list keeps its elements in place, so pointers to earlier chains survive this insertion. A
  // pair of formats without a chain is not saved and is searched again next time.
  s.saved.push_front(std::move(found));
  *chain = &s.saved.front();
  return true;
}

}  // namespace

// A true return with found false and a null out means that no chain exists; a false return is an
// error. Equal formats bypass cache and search and get the copy converter.
bool CCvtMgr::Open(CConverter** out, const CDataFormat& from, const CDataFormat& to, bool* found) {
  *out = nullptr;
  *found = false;
  if (!EnsureRegistered()) return false;
  if (from == to) {
    *found = true;
    if (!CopyFactory().Create(out)) return false;
    if ((*out)->Open(from, to)) return true;
    delete *out;
    *out = nullptr;
    return false;
  }
  // Held through Build, because chain points into the saved list, which Shutdown clears.
  CCritSecLock lock(s_lock);
  const CvtChain* chain = nullptr;
  if (!ChainFor(from, to, &chain)) return false;
  if (!chain) return true;
  // A single link would pass through Build without any step and come out as a null converter
  // reported as found.
  if (chain->size() < 2) {
    ErrStore(kSource, __LINE__);
    return Err_(3, "Internal error Chain < 2 links"), false;
  }
  if (!Build(*chain, out)) return false;
  *found = true;
  return true;
}

bool CCvtMgr::Close(CConverter& converter) {
  // Only the exact class counts as a pair. A part may be a pair itself, hence the recursion, and
  // the parts must be fetched before the pair that names them is deleted.
  if (typeid(converter) == typeid(CCvtPair)) {
    CConverter* first = nullptr;
    CConverter* second = nullptr;
    static_cast<CCvtPair&>(converter).GetParts(&first, &second);
    if (first) Close(*first);
    if (second) Close(*second);
  }
  delete &converter;
  return true;
}

bool CCvtMgr::Shutdown() {
  CCritSecLock lock(s_lock);
  State& s = St();
  if (!s.registered) return true;
  s.saved.clear();
  s.cacheHits = 0;
  s.count = 0;
  s.registered = false;
  return true;
}

// The factory's index is its place in the order of registration. The table keeps the bare pointer
// and Shutdown does not delete it, so the factory must outlive its use here.
bool CCvtMgr::RegisterFactory(CCvtFactory* factory) {
  CCritSecLock lock(s_lock);
  State& s = St();
  if (s.count >= kMaxFactories) {
    ErrStore(kSource, __LINE__);
    return Err_(1, "Not enough memory to register converter factory."), false;
  }
  s.factories[s.count++] = factory;
  return true;
}

bool CCvtMgr::GetFactoryCount(long* count) {
  if (!EnsureRegistered()) return false;
  CCritSecLock lock(s_lock);
  *count = St().count;
  return true;
}

bool CCvtMgr::GetFactory(long index, CCvtFactory** out) {
  if (!EnsureRegistered()) return false;
  CCritSecLock lock(s_lock);
  const State& s = St();
  if (index < 0 || index >= s.count) {
    ErrStore(kSource, __LINE__);
    return Err_(2, "Internal error GetFactory(%d) count=%d", static_cast<int>(index),
                static_cast<int>(s.count)),
           false;
  }
  *out = s.factories[index];
  return true;
}

bool CCvtMgr::CloneConverter(CConverter** out, const CConverter& converter) {
  auto& source = const_cast<CConverter&>(converter);
  CDataFormat from, to;
  if (!source.GetInputFormat(&from) || !source.GetOutputFormat(&to)) return false;
  // The copy still has to be opened on the source's formats. For a pair, Clone comes back to this
  // method for each part, and the new pair is opened here last.
  if (!source.Clone(out)) return false;
  if ((*out)->Open(from, to)) return true;
  Close(**out);
  *out = nullptr;
  return false;
}

// Requests for equal formats never reach ChainFor and so are not counted.
long CCvtMgr::GetCacheHits() {
  CCritSecLock lock(s_lock);
  return St().cacheHits;
}

long CCvtMgr::GetSavedChainCount() {
  CCritSecLock lock(s_lock);
  return static_cast<long>(St().saved.size());
}

bool CCvtMgr::DmpState(int (*writer)(const char* fmt, ...), const char* label) {
  CCritSecLock lock(s_lock);
  const State& s = St();
  writer("DmpState(%s)\n", label);
  writer("pSavedChains=0x%lx:\n", reinterpret_cast<unsigned long>(&s.saved));
  for (const CvtChain& chain : s.saved) {
    writer("pChain=0x%lx\n", reinterpret_cast<unsigned long>(&chain));
    for (size_t i = 0; i < chain.size(); ++i) {
      const CvtLink& link = chain[i];
      if (i > 0) {
        // An index outside the table is printed as an error text instead of being used. Link 0 is
        // skipped because no factory made it.
        const bool bad = link.factory < 0 || link.factory >= s.count;
        writer("\n-%s->\n", bad ? "*** GetFactory error ****" : s.factories[link.factory]->Name());
      }
      const char* coding = CodingToStr(link.format.GetCoding());
      if (std::strncmp(coding, "CODING_", 7) == 0) coding += 7;
      writer("%s", coding);
      writer(" %dbit %ldHz", link.format.GetBitsPerSample(), link.format.GetSamplesPerSecond());
      if (link.format.GetChannelCount() != 1) writer(" %dch", link.format.GetChannelCount());
    }
    writer("\n");
    for (const CvtLink& link : chain) writer("-0x%lx-", reinterpret_cast<unsigned long>(&link));
    writer("\n");
  }
  writer("pCurrentChains=0x%lx:\n", 0UL);
  writer("pFutureChains=0x%lx:\n", 0UL);
  writer("pFreeChains=0x%lx:\n", 0UL);
  writer("pFreeLinks=0x%lx\n", 0UL);
  writer("\n");
  writer("----------------\n\n");
  return true;
}
