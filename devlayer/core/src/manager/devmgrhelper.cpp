// Opening a device that can be connected both ways to a given device, and the
// one-way compatibility test.
#include <memory>
#include <new>

#include "devmgr_internal.h"
#include "velim/dev.h"
#include "velim/routerinfo.h"

#define HELPERSTORE() ErrStore("devmgrhelper", __LINE__)

namespace {
template <class T>
std::unique_ptr<T[]> NewArray(int n) {
  // At least one element is allocated, so null means lack of memory even for a count of 0. The
  // elements are not initialised and must be filled before they are read.
  return std::unique_ptr<T[]>(new (std::nothrow) T[n > 0 ? n : 1]);
}

// Reports of failed allocations: technologies, range starts, range ends.
struct AllocErrors {
  int code[3];
  const char* text[3];
};
// Indexed by the allocation that failed: 0 for technologies, 1 for range starts, 2 for range ends.
// Each step has its own code here, while listening back reports 7 for all three.
constexpr AllocErrors kIsCompatibleErrors = {{4, 5, 6},
                                             {"Not enough memory to allocate TechTypes[%d]",
                                              "Not enough memory to allocate iFromRanges[%d]",
                                              "Not enough memory to allocate iToRanges[%d]"}};
constexpr AllocErrors kListenBackErrors = {{7, 7, 7},
                                           {"Not enough memory to create TechType array",
                                            "Not enough memory to create TechType array",
                                            "Not enough memory to create TechType array"}};

bool AllocFailed(const AllocErrors& errors, int which, int count) {
  HELPERSTORE();
  return Err_(errors.code[which], errors.text[which], count);
}

// Whether 'who' (a device or a routing information) lists 'tech' and has
// 'index' in one of its ranges for it.
template <class Who>
bool ListensTo(Who& who, TECHTYPE tech, int index, const AllocErrors& errors, bool* result) {
  *result = false;
  // The return value tells whether the question could be answered and *result holds the answer: a
  // technology that is not listed gives true with *result false.
  int count = 0;
  if (!who.CanListenToTechTypeCount(&count)) return false;
  auto techs = NewArray<TECHTYPE>(count);
  if (!techs) return AllocFailed(errors, 0, count);
  if (!who.CanListenToTechTypes(techs.get())) return false;
  bool listed = false;
  for (int n = 0; n < count; ++n) listed = listed || techs[n] == tech;
  if (!listed) return true;
  int ranges = 0;
  if (!who.CanListenToTechIndexRangeCount(tech, &ranges)) return false;
  auto firsts = NewArray<int>(ranges);
  if (!firsts) return AllocFailed(errors, 1, ranges);
  auto lasts = NewArray<int>(ranges);
  if (!lasts) return AllocFailed(errors, 2, ranges);
  if (!who.CanListenToTechIndexRanges(tech, firsts.get(), lasts.get())) return false;
  // Both ends of a range belong to it. With ranges 0 to 3 and 8 to 11, index 8 matches the second
  // range and index 5 matches neither.
  for (int n = 0; n < ranges; ++n) *result = *result || (index >= firsts[n] && index <= lasts[n]);
  return true;
}

// Whether device (tech, index) can listen back to 'dev'.
bool CanListenBack(TECHTYPE tech, int index, CDev& dev, bool* can) {
  *can = false;
  // The question is put to the routing information of the technology, so the device (tech, index)
  // need not be open to be tested.
  CRouterInfoFactory* factory = nullptr;
  if (!CDevMgr::GetRouterInfoFactory(tech, &factory)) return false;
  if (!factory) return HELPERSTORE(), Err_(8, "Command not supported");
  CRouterInfo* raw = nullptr;
  if (!factory->NewRouterInfo(&raw)) return false;
  // Owns the object from here on, so that it is deleted on the early return as well.
  std::unique_ptr<CRouterInfo> info(raw);
  if (!info->Open(tech, index)) return false;
  bool ok = ListensTo(*info, dev.GetTechType(), dev.GetTechIndex(), kListenBackErrors, can);
  // Close stands first in the condition so that it runs even when ListensTo failed.
  return info->Close() && ok;
}

// InUse lets the search go on to the next candidate; Opened and Failed both end it.
enum class Try { Opened, InUse, Failed };

Try OpenOne(const DEVOPENPARAMS& params, int resIndex, CDev** opened) {
  DEVOPENPARAMS one = params;
  // Narrowing the range to one index turns the manager's search for a free resource into an
  // attempt on exactly this device. The other parameters, such as the monitor, are kept.
  one.iFirstResIndex = one.iLastResIndex = resIndex;
  bool noneFree = false;
  if (!CDevMgr::Open(one, opened, &noneFree)) return Try::Failed;
  return noneFree ? Try::InUse : Try::Opened;
}

// Tries every index of 'tech' that 'dev' can listen to; Opened, Failed, or
// InUse when none could be opened.
Try OpenFromTech(const DEVOPENPARAMS& params, TECHTYPE tech, CDev& dev, CDev** opened) {
  int ranges = 0;
  if (!dev.CanListenToTechIndexRangeCount(tech, &ranges)) return Try::Failed;
  auto firsts = NewArray<int>(ranges);
  auto lasts = NewArray<int>(ranges);
  if (!firsts) return HELPERSTORE(), Err_(2, "Not enough memory to allocate iFromRanges[]"), Try::Failed;
  if (!lasts) return HELPERSTORE(), Err_(3, "Not enough memory to allocate iToRanges[]"), Try::Failed;
  if (!dev.CanListenToTechIndexRanges(tech, firsts.get(), lasts.get())) return Try::Failed;
  // The ranges count in technology indexes, while Open wants resource indexes. If the technology's
  // first resource index is 10 and the range is 4 to 6, the candidates are resources 14 to 16;
  // with 14 in use, 15 is tried next.
  for (int r = 0; r < ranges; ++r) {
    for (int i = firsts[r]; i <= lasts[r]; ++i) {
      bool can = false;
      RESTYPE res;
      int resIndex;
      // Asked before the device is opened, so that one which could be connected only one way is
      // never claimed.
      if (!CanListenBack(tech, i, dev, &can)) return Try::Failed;
      if (!can) continue;
      if (!CDevMgr::TechToRes(tech, i, &res, &resIndex)) return Try::Failed;
      Try t = OpenOne(params, resIndex, opened);
      // A device that is taken, by this process or another one, only moves the search on.
      if (t != Try::InUse) return t;
    }
  }
  return Try::InUse;
}
}  // namespace

// Goes through the technologies in the order in which dev lists them and opens the first free
// device that can also listen back. The index range in params plays no part, because OpenOne
// replaces it. When nothing is free the call still succeeds, with *noneFree true and *opened null,
// so callers must test both.
bool OvOpenCompatible(const DEVOPENPARAMS& params, CDev** opened, bool* noneFree, CDev& dev) {
  *opened = nullptr;
  *noneFree = false;
  int count = 0;
  if (!DevMgrInit() || !dev.CanListenToTechTypeCount(&count)) return false;
  auto techs = NewArray<TECHTYPE>(count);
  if (!techs) return HELPERSTORE(), Err_(1, "Not enough memory to allocate TechTypes[]");
  if (count > 0 && !dev.CanListenToTechTypes(techs.get())) return false;
  for (int n = 0; n < count; ++n) {
    TECHSTORE* store = FindTechStore(techs[n]);
    // dev may list technologies that the profile has no devices for, or that serve another
    // resource type; neither is an error.
    if (!store || store->eResType != params.eResType) continue;
    Try t = OpenFromTech(params, techs[n], dev, opened);
    if (t == Try::Failed) return false;
    if (t == Try::Opened) return true;
  }
  *noneFree = true;
  return true;
}

// Tests one direction only: whether listener can hear source. For a connection both ways, ask
// again with the two exchanged.
bool OvIsCompatible(CDev& listener, const CDev& source, bool* compatible) {
  CDev& src = const_cast<CDev&>(source);  // only its identity is read
  return ListensTo(listener, src.GetTechType(), src.GetTechIndex(), kIsCompatibleErrors, compatible);
}
