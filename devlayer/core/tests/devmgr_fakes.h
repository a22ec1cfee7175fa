// Device classes and profiles of the device-manager tests' own: a minimal
// technology per (TECHTYPE, RESTYPE) that opens to Idle and closes at once.
#pragma once
#include <chrono>
#include <functional>
#include <vector>

#include "platform/window.h"
#include "pump_until.h"
#include "velim/dev.h"
#include "velim/devfactory.h"
#include "velim/profile.h"
#include "velim/routerinfo.h"

namespace mgrtest {

using ::PumpUntil;

inline const STATETABLEROW kTable[] = {
    {DEVSTATE_Closed, COMMAND_Open, DEVSTATE_Opening},
    {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Closed},
    {DEVSTATE_Idle, COMMAND_Close, DEVSTATE_Closing},
    {DEVSTATE_Closing, COMMAND_NONE, DEVSTATE_Closed},
};

// What every fake technology shares.
struct FakeCounters {
  int live = 0;            // constructed and not yet destroyed
  bool openFails = false;  // DoOpen fails
  bool routerInfoFails = false;
  std::vector<std::pair<int, WPARAM>> resMsgs, techMsgs;
};

inline FakeCounters& Counters() {
  static FakeCounters c;
  return c;
}

template <TECHTYPE Tech, RESTYPE Res>
class FakeTech : public CDev {
 public:
  FakeTech() { ++Counters().live; }
  ~FakeTech() override { --Counters().live; }

  static TECHTYPE GetClassTechType() { return Tech; }
  static RESTYPE GetClassResType() { return Res; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
    static TRouterInfoFactory<CRouterInfo> f;
    *factory = &f;
    return !Counters().routerInfoFails;
  }

  RESTYPE GetResType() override { return Res; }
  TECHTYPE GetTechType() override { return Tech; }
  bool DoOpen() override {
    if (Counters().openFails) return false;
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool DoClose() override { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
  bool DoReset() override { return true; }
  bool DoAbort() override { return true; }
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override {
    return GetClassRouterInfoFactory(factory);
  }
  bool DoListen(TECHTYPE, int) override { return true; }
  bool DoUnlisten() override { return true; }
  bool OnResMsg(int n, WPARAM wp, LPARAM) override {
    Counters().resMsgs.push_back({n, wp});
    return true;
  }
  bool OnTechMsg(int n, WPARAM wp, LPARAM) override {
    Counters().techMsgs.push_back({n, wp});
    return true;
  }
  bool GetStateTable(const STATETABLEROW** rows, int* count) override {
    *rows = kTable;
    *count = static_cast<int>(std::size(kTable));
    return true;
  }
};

using FakeDxMedia = FakeTech<TECHTYPE_R4DxMedia, RESTYPE_Media>;
using FakeSimMedia = FakeTech<TECHTYPE_SimMedia, RESTYPE_Media>;
using FakeWaveMedia = FakeTech<TECHTYPE_WaveMedia, RESTYPE_Media>;
using FakeGcTrunk = FakeTech<TECHTYPE_R4GcTrunk, RESTYPE_Trunk>;
using FakeMsConf = FakeTech<TECHTYPE_R4MsConf, RESTYPE_Conf>;

// Resource claims are machine-wide and test programs run in parallel: each
// program opens devices of its own resource types only (open tests: media;
// compatible-device tests: trunk and conference; process tests: fax).

inline void InstallFakeClasses() {
  SetDevClass(TECHTYPE_R4DxMedia, DevClassOf<FakeDxMedia>());
  SetDevClass(TECHTYPE_SimMedia, DevClassOf<FakeSimMedia>());
  SetDevClass(TECHTYPE_R4GcTrunk, DevClassOf<FakeGcTrunk>());
  SetDevClass(TECHTYPE_R4MsConf, DevClassOf<FakeMsConf>());
}

inline void RemoveFakeClasses() {
  for (TECHTYPE t : {TECHTYPE_R4DxMedia, TECHTYPE_SimMedia, TECHTYPE_R4GcTrunk, TECHTYPE_R4MsConf})
    ClearDevClass(t);
}

struct TechRow {
  TECHTYPE tech;
  RESTYPE res;
  int devCount;
};

// Writes the technology list and entries into the process's profile
// (saved when asked, for child processes).
inline bool WriteTechs(const std::vector<TechRow>& rows, bool save = false) {
  CTechProfile p;
  if (!p.Create()) return false;
  int n = 0;
  for (const TechRow& r : rows) {
    if (!p.Cd(REGID_TechTypes, ProfileNumber(n++)) || !p.SetInt(REGID_TechType, r.tech) ||
        !p.SetTechInt(r.tech, REGID_TechType, r.tech) || !p.SetTechInt(r.tech, REGID_ResType, r.res) ||
        !p.SetTechInt(r.tech, REGID_DevCount, r.devCount))
      return false;
  }
  return p.CdRoot() && p.SetInt(REGID_TechCount, n) && (!save || p.Save());
}

// Dispatches whatever the calling thread has queued now.
inline void DrainMessages() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

}  // namespace mgrtest
