/*
 * Logs the device layer's resource types and, for each, the index ranges that share one
 * technology. ListRegisteredDevices fetches the types and hands each one with its device count to
 * ListRuns, which folds neighbouring indexes into one line.
 */
#include "comobject/device_listing.h"

#include "velim/devmgr.h"
#include "velim/enum_names.h"

#include <vector>

namespace {

constexpr int kMaxResTypes = 32;

void ListRuns(CLogFile& log, RESTYPE res, int count) {
  auto run = [&](int first, int last, TECHTYPE tech) {
    log.Print("%8.8s  %4d -%4d  %s\n", StripPrefix(ResTypeToStr(res)), first, last, StripPrefix(TechTypeToStr(tech)));
  };
  int first = 0;
  TECHTYPE runTech = TECHTYPE_Undefined;
  // With technologies A, A, B the change at index 2 prints 0-1 as A and starts a new run there;
  // index 0 never closes a run.
  for (int i = 0; i < count; ++i) {
    TECHTYPE tech = TECHTYPE_Undefined;
    int techIndex = -1;
    if (!CDevMgr::ResToTech(res, i, &tech, &techIndex)) return;
    if (i > 0 && tech != runTech) {
      run(first, i - 1, runTech);
      first = i;
    }
    runTech = tech;
  }
  // The loop prints a run only when the next one starts, so the last is still open here.
  if (count > 0) run(first, count - 1, runTech);
}

}  // namespace

void ListRegisteredDevices(CLogFile& log, const char* title, bool always) {
  int types = 0;
  if (!CDevMgr::GetResTypeCount(&types)) return;
  if (types > kMaxResTypes) {
    log.PrintDetailed("@W ResTypeCount=%d\n", types);
    types = kMaxResTypes;
  }
  std::vector<RESTYPE> list(static_cast<std::size_t>(kMaxResTypes) + 1);
  if (!CDevMgr::GetResTypes(list.data())) return;
  auto heading = [&](const char* line) {
    if (always) log.Print("%s", line);
    else log.PrintDetailed("%s", line);
  };
  heading(title);
  heading("   ResType  ResIndex  TechType\n");
  heading("   -------  --------  --------\n");
  for (int t = 0; t < types; ++t) {
    RESTYPE res = list[static_cast<std::size_t>(t)];
    int count = 0;
    if (!CDevMgr::GetResDevCount(res, &count)) return;
    ListRuns(log, res, count);
  }
  heading("\n");
}
