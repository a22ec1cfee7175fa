// The members that ask the device manager what resources and technologies
// are installed and convert between resource and technology indexes. They
// need no assigned resource.
#include "params/technology_runs.h"
#include "voice_object.h"

#include "velim/devmgr.h"

namespace {

using Kind = CObjectFramework::MemberKind;

}  // namespace

// Asks the device manager for the technology of each resource of the type, in index order from 0,
// and condenses that list with TechnologyRuns. The caller's vector is written only when every
// query succeeded, so a failure halfway leaves it as it was.
bool CVoiceObj::TechnologyRunsOf(RES_TYPE resType, std::vector<TECHTYPE>* runs) {
  int count = 0;
  if (!CDevMgr::GetResDevCount(static_cast<RESTYPE>(resType), &count)) return false;
  std::vector<TECHTYPE> perResource;
  for (int i = 0; i < count; ++i) {
    TECHTYPE tech = TECHTYPE_Undefined;
    // The conversion call delivers both type and index; only the type is used here.
    int techIndex = -1;
    if (!CDevMgr::ResToTech(static_cast<RESTYPE>(resType), i, &tech, &techIndex)) return false;
    perResource.push_back(tech);
  }
  *runs = TechnologyRuns(perResource);
  return true;
}

// Shared body of the counting members: the callback does the query and returns whether it
// succeeded. The result is set to 0 before Member runs, so any early exit reports 0. The body
// captures its arguments by reference and so has to run before this method returns.
HRESULT CVoiceObj::CountMember(const char* name, std::initializer_list<TraceArg> args,
                               const std::function<bool(int*)>& count, LONG* result) {
  *result = 0;
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, args);
    // The query writes into a local, so a number left behind by a failed query does not reach the
    // caller.
    int n = 0;
    if (!count(&n)) return;
    *result = n;
    Trace().Result(name, n);
  });
}

HRESULT CVoiceObj::GetInstalledChannels(RES_TYPE ResourceType, LONG* result) {
  return CountMember("GetInstalledChannels", {{"ResourceType", static_cast<long>(ResourceType)}},
                     [&](int* n) { return CDevMgr::GetResDevCount(static_cast<RESTYPE>(ResourceType), n); }, result);
}

HRESULT CVoiceObj::GetTrunkCount(LONG* result) {
  return CountMember("GetTrunkCount", {}, [](int* n) { return CDevMgr::GetResDevCount(RESTYPE_Trunk, n); }, result);
}

HRESULT CVoiceObj::GetMediaCount(LONG* result) {
  return CountMember("GetMediaCount", {}, [](int* n) { return CDevMgr::GetResDevCount(RESTYPE_Media, n); }, result);
}

HRESULT CVoiceObj::GetInstalledTechnologyChannels(TECH_TYPE TechnologyType, LONG* result) {
  return CountMember("GetInstalledTechnologyChannels", {{"TechnologyType", static_cast<long>(TechnologyType)}},
                     [&](int* n) { return CDevMgr::GetTechDevCount(static_cast<TECHTYPE>(TechnologyType), n); },
                     result);
}

// Converts index 0 of the technology into a resource index and returns that index. If the
// technology's first channel is resource 8, the result is 8. The resource type the call also
// delivers is dropped.
HRESULT CVoiceObj::GetFirstChannelNumber(TECH_TYPE TechnologyType, LONG* result) {
  return CountMember("GetFirstChannelNumber", {{"TechnologyType", static_cast<long>(TechnologyType)}},
                     [&](int* n) {
                       RESTYPE res = RESTYPE_Undefined;
                       return CDevMgr::TechToRes(static_cast<TECHTYPE>(TechnologyType), 0, &res, n);
                     },
                     result);
}

// Counts the entries TechnologyRuns produces for the resource type, not the channels. It uses the
// same list as GetInstalledTechnologyTypes, so the count is also the highest Index that member
// accepts.
HRESULT CVoiceObj::GetInstalledTechnologyTypesCount(RES_TYPE ResType, LONG* result) {
  return CountMember("GetInstalledTechnologyTypesCount", {{"ResType", static_cast<long>(ResType)}},
                     [&](int* n) {
                       std::vector<TECHTYPE> runs;
                       if (!TechnologyRunsOf(ResType, &runs)) return false;
                       *n = static_cast<int>(runs.size());
                       return true;
                     },
                     result);
}

// Index counts from 1, unlike the resource and technology indexes used elsewhere here, which count
// from 0. The list is built anew on each call.
HRESULT CVoiceObj::GetInstalledTechnologyTypes(RES_TYPE ResType, LONG Index, TECH_TYPE* result) {
  *result = static_cast<TECH_TYPE>(0);
  return Member("GetInstalledTechnologyTypes", Kind::Method, [&] {
    Trace().Method("GetInstalledTechnologyTypes", {{"ResType", static_cast<long>(ResType)}, {"Index", Index}});
    std::vector<TECHTYPE> runs;
    if (!TechnologyRunsOf(ResType, &runs)) return;
    // With three entries, 1 to 3 are accepted and 3 reads runs[2]; with none, every index is
    // refused. The lower bound matters for the cast below, where Index 0 would become a huge
    // unsigned position.
    if (Index < 1 || Index > static_cast<LONG>(runs.size())) {
      Errors().Set(CSE_TECHNOTSUPPORTED, "TechTypeIndex = %ld must be from 1 to %d\n", static_cast<long>(Index),
                   static_cast<int>(runs.size()));
      return;
    }
    *result = static_cast<TECH_TYPE>(runs[static_cast<std::size_t>(Index - 1)]);
    Trace().Result("GetInstalledTechnologyTypes", static_cast<long>(*result));
  });
}

// One conversion of the device manager; 'failed' is the result when it fails.
HRESULT CVoiceObj::ConversionMember(const char* name, std::initializer_list<TraceArg> args, long failed,
                                    const std::function<bool(long*)>& convert, long* result) {
  *result = failed;
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, args);
    // The callback gets a local that starts at the failure value; the caller's result changes only
    // after the conversion succeeded.
    long value = failed;
    if (!convert(&value)) return;
    *result = value;
    Trace().Result(name, value);
  });
}

namespace {

// Failure result of the index conversions. It is negative because 0 is a valid index.
constexpr long kNoIndex = -1;
// Failure result of the type conversions, cast to the enum type on the way out.
constexpr long kNoType = 0;

}  // namespace

// Keeps the index half of ResToTech; ResTypeToTechType makes the same query and keeps the type
// half.
HRESULT CVoiceObj::ResIndexToTechIndex(RES_TYPE ResourceType, LONG ResourceIndex, LONG* result) {
  // ConversionMember writes a long, while the out parameters here are LONG or enum types, so the
  // value goes through a local. The copy back also runs after a failure and then delivers the
  // failure value.
  long value = kNoIndex;
  HRESULT hr = ConversionMember(
      "ResIndexToTechIndex", {{"ResourceType", static_cast<long>(ResourceType)}, {"ResourceIndex", ResourceIndex}},
      kNoIndex,
      [&](long* out) {
        TECHTYPE tech = TECHTYPE_Undefined;
        int index = -1;
        if (!CDevMgr::ResToTech(static_cast<RESTYPE>(ResourceType), ResourceIndex, &tech, &index)) return false;
        // The comma expression stores the result and then yields true, so both returns of the
        // lambda have type bool.
        return *out = index, true;
      },
      &value);
  *result = static_cast<LONG>(value);
  return hr;
}

// The resource index is needed even though only a type is returned, because channels of one
// resource type can belong to different technologies.
HRESULT CVoiceObj::ResTypeToTechType(RES_TYPE ResourceType, LONG ResourceIndex, TECH_TYPE* result) {
  long value = kNoType;
  HRESULT hr = ConversionMember(
      "ResTypeToTechType", {{"ResourceType", static_cast<long>(ResourceType)}, {"ResourceIndex", ResourceIndex}},
      kNoType,
      [&](long* out) {
        TECHTYPE tech = TECHTYPE_Undefined;
        int index = -1;
        if (!CDevMgr::ResToTech(static_cast<RESTYPE>(ResourceType), ResourceIndex, &tech, &index)) return false;
        return *out = tech, true;
      },
      &value);
  *result = static_cast<TECH_TYPE>(value);
  return hr;
}

// The opposite direction of ResIndexToTechIndex: a technology and an index within it give the
// resource index, or -1 when the device manager refuses the pair.
HRESULT CVoiceObj::TechIndexToResIndex(TECH_TYPE TechnologyType, LONG TechnologyIndex, LONG* result) {
  long value = kNoIndex;
  HRESULT hr = ConversionMember(
      "TechIndexToResIndex",
      {{"TechnologyType", static_cast<long>(TechnologyType)}, {"TechnologyIndex", TechnologyIndex}}, kNoIndex,
      [&](long* out) {
        RESTYPE res = RESTYPE_Undefined;
        int index = -1;
        if (!CDevMgr::TechToRes(static_cast<TECHTYPE>(TechnologyType), TechnologyIndex, &res, &index)) return false;
        return *out = index, true;
      },
      &value);
  *result = static_cast<LONG>(value);
  return hr;
}

// Makes the same TechToRes query as TechIndexToResIndex but returns the resource type, with 0 on
// failure.
HRESULT CVoiceObj::TechTypeToResType(TECH_TYPE TechnologyType, LONG TechnologyIndex, RES_TYPE* result) {
  long value = kNoType;
  HRESULT hr = ConversionMember(
      "TechTypeToResType",
      {{"TechnologyType", static_cast<long>(TechnologyType)}, {"TechnologyIndex", TechnologyIndex}}, kNoType,
      [&](long* out) {
        RESTYPE res = RESTYPE_Undefined;
        int index = -1;
        if (!CDevMgr::TechToRes(static_cast<TECHTYPE>(TechnologyType), TechnologyIndex, &res, &index)) return false;
        return *out = res, true;
      },
      &value);
  *result = static_cast<RES_TYPE>(value);
  return hr;
}

// The technology of a resource of the assigned kind (-1: the assigned one).
HRESULT CVoiceObj::AssignedTechMember(const char* name, int kind, LONG resIndex, bool wantType, long* result) {
  *result = wantType ? kNoType : kNoIndex;
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, {{"iResIndex", resIndex}});
    // This one flag selects the check, the assigned resource and the type passed to the device
    // manager, so the three cannot disagree. Any kind other than trunk is handled as media.
    bool trunk = kind == VoiceDevice::kTrunk;
    // The check applies even when the caller names an explicit index: a trunk query needs the
    // trunk check to pass, a media query the media check.
    if (trunk ? !CheckTrunk() : !CheckMedia()) return;
    // For example, with media channel 5 assigned, -1 looks up media resource 5, while 2 looks up
    // media resource 2. Other values are not range-checked here; the device manager decides.
    long index = resIndex == -1 ? (trunk ? trunk_ : media_).channel : resIndex;
    TECHTYPE tech = TECHTYPE_Undefined;
    int techIndex = -1;
    if (!CDevMgr::ResToTech(trunk ? RESTYPE_Trunk : RESTYPE_Media, static_cast<int>(index), &tech, &techIndex)) return;
    *result = wantType ? static_cast<long>(tech) : techIndex;
    Trace().Result(name, *result);
  });
}

// The four members from here on differ only in the kind and in whether they ask for the type or
// the index. Each starts its local at the matching failure value and narrows it to the interface
// type afterwards.
HRESULT CVoiceObj::GetTrunkTechIndex(LONG iResIndex, LONG* result) {
  long value = kNoIndex;
  HRESULT hr = AssignedTechMember("GetTrunkTechIndex", VoiceDevice::kTrunk, iResIndex, false, &value);
  *result = static_cast<LONG>(value);
  return hr;
}

HRESULT CVoiceObj::GetMediaTechIndex(LONG iResIndex, LONG* result) {
  long value = kNoIndex;
  HRESULT hr = AssignedTechMember("GetMediaTechIndex", VoiceDevice::kMedia, iResIndex, false, &value);
  *result = static_cast<LONG>(value);
  return hr;
}

// Passing true for wantType makes the shared step return the technology itself, so the failure
// value here is 0 instead of -1.
HRESULT CVoiceObj::GetTrunkTechType(LONG iResIndex, TECH_TYPE* result) {
  long value = kNoType;
  HRESULT hr = AssignedTechMember("GetTrunkTechType", VoiceDevice::kTrunk, iResIndex, true, &value);
  *result = static_cast<TECH_TYPE>(value);
  return hr;
}

HRESULT CVoiceObj::GetMediaTechType(LONG iResIndex, TECH_TYPE* result) {
  long value = kNoType;
  HRESULT hr = AssignedTechMember("GetMediaTechType", VoiceDevice::kMedia, iResIndex, true, &value);
  *result = static_cast<TECH_TYPE>(value);
  return hr;
}
