// Shared by the device-base tests: a private Windows directory with a
// profile, a stand-in device manager behind the device link, a technology
// device class of the tests' own and a recording monitor.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pump_until.h"
#include "test_support.h"
#include "platform/process.h"
#include "platform/window.h"
#include "velim/dev.h"
#include "velim/devlink.h"
#include "velim/devmonitor.h"
#include "velim/event.h"
#include "velim/profile.h"
#include "velim/routerinfo.h"

namespace devtest {

using ::PumpUntil;


// Media-like table: the 14 base rows, then a command with a handler target.
inline const STATETABLEROW kTable[] = {
    STATETABLE_LIFECYCLE_ROWS
    {DEVSTATE_Idle, COMMAND_Play, DEVSTATE_Playing},
    {DEVSTATE_Playing, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Playing, COMMAND_Abort, DEVSTATE_Aborting},
};

// Dispatches whatever is queued now (and due timers) for a short while.
inline void PumpFor(int ms) {
  // The limit handed to PumpUntil lies a second past the deadline, so the predicate is what
  // normally ends the wait: PumpFor(30) stops after about 30 ms, not 1030.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

// One OnStateChange call as the monitor saw it; the thread id lets a test check on which thread
// the change was reported.
struct StateChange {
  DEVSTATE from;
  DEVSTATE to;
  bool success;
  DWORD thread;
};

// Appends each callback to a vector and answers true. OpenDev hands the fixture's single monitor
// to each device it opens, so the records of several devices mix in order of arrival.
class RecordingMonitor : public CDevMonitor {
 public:
  bool OnOperationComplete(bool result) override {
    completions.push_back(result);
    return true;
  }
  bool OnTechEvent(const CEvent& event) override {
    int p[4];
    event.GetParams(&p[0], &p[1], &p[2], &p[3]);
    events.push_back({p[0], GetCurrentThreadId()});
    return true;
  }
  bool OnNotify(NOTIFYTYPE type, bool value) override {
    CDev* dev = nullptr;
    // Stays false when no device is attached, and the record below is then false even if value is
    // true.
    bool inNotify = false;
    if (GetDev(&dev) && dev) dev->IsInNotify(&inNotify);
    notifies.push_back({type, value && inNotify});
    return true;
  }
  bool OnStateChange(DEVSTATE from, DEVSTATE to, bool success, const char* file, int) override {
    changes.push_back({from, to, success, GetCurrentThreadId()});
    // Assigning a null pointer to a std::string is undefined, so a missing file name is kept as an
    // empty string.
    lastFile = file ? file : "";
    return true;
  }
  std::vector<StateChange> changes;
  std::vector<bool> completions;
  std::vector<std::pair<NOTIFYTYPE, bool>> notifies;  // type, value seen inside the notify
  std::vector<std::pair<int, DWORD>> events;  // first parameter, thread
  std::string lastFile;
};

// An event of the tests: its first parameter is its value.
class TestEvent : public TEvent<TestEvent> {
 public:
  TestEvent() = default;
  explicit TestEvent(int v) : value(v) {}
  // The value is the whole state of the event, so copying it makes a complete copy.
  bool CopyFrom(const TestEvent& other) override {
    value = other.value;
    return true;
  }
  bool Describe(char* text, int size, int* needed) const override {
    *needed = 16;
    // snprintf cuts the text to size and terminates it, and with a size of 0 the buffer is not
    // touched. "TestEvent(1)" takes 13 bytes with its terminator, within the 16 reported.
    if (size > 0) std::snprintf(text, size, "TestEvent(%d)", value);
    return true;
  }
  // The value travels as the first parameter because the recorders, RecordingMonitor::OnTechEvent
  // and FakeDev::DoEventNotify, keep only that one.
  bool GetParams(int* p1, int* p2, int* p3, int* p4) const override {
    *p1 = value;
    *p2 = *p3 = *p4 = 0;
    return true;
  }
  int value = 0;
};

class FakeDev;

// The stand-in device manager: technologies, translation and open devices.
struct FakeManager {
  // tech -> (resource type, first resource index, device count)
  std::map<TECHTYPE, std::tuple<RESTYPE, int, int>> techs;
  // Keyed by resource type and resource index. OpenDev adds a device after it has opened,
  // FakeDevCloseCallBack takes it out, and TearDown deletes whatever is left.
  std::map<std::pair<RESTYPE, int>, CDev*> open;
  std::vector<CDev*> closed;  // handed over by DevCloseCallBack, deleted by the fixture
};

// Returns the pointer by reference so that SetUp can set it and TearDown can clear it. The
// functions behind the device link are plain functions and reach the fixture's manager only
// through here. They do not test for null, so they may run only between SetUp and TearDown.
inline FakeManager*& Manager() {
  static FakeManager* manager = nullptr;
  return manager;
}

// Turns a technology's own index into a resource index by adding the first index. R4DxMedia starts
// at 4 with 8 devices, so its index 2 is media resource 6 and its index 8 is refused. On failure
// the outputs are left alone.
inline bool FakeTechToRes(TECHTYPE tech, int index, RESTYPE* res, int* resIndex) {
  auto it = Manager()->techs.find(tech);
  if (it == Manager()->techs.end() || index < 0 || index >= std::get<2>(it->second)) return false;
  *res = std::get<0>(it->second);
  *resIndex = std::get<1>(it->second) + index;
  return true;
}

inline bool FakeGetDevPtr(RESTYPE res, int resIndex, CDev** dev) {
  // Uses find rather than operator[], which would leave a null entry in the map for each device
  // that is not open.
  auto it = Manager()->open.find({res, resIndex});
  if (it == Manager()->open.end()) return false;
  *dev = it->second;
  return true;
}

inline bool FakeDevCloseCallBack(CDev* dev) {
  for (auto it = Manager()->open.begin(); it != Manager()->open.end(); ++it)
    if (it->second == dev) {
      // Erasing invalidates the iterator, so the loop has to end here.
      Manager()->open.erase(it);
      break;
    }
  // The device is parked, not deleted, so a test can still read what it recorded after the close.
  // Leaving the open map at the same time keeps TearDown from deleting it twice.
  Manager()->closed.push_back(dev);
  return true;
}

inline bool FakeTechTypeCount(int* count) {
  *count = static_cast<int>(Manager()->techs.size());
  return true;
}

inline bool FakeTechTypes(TECHTYPE* out) {
  // Writes one entry per technology without a bound, so the caller's array must hold as many as
  // FakeTechTypeCount reports.
  for (auto& [tech, info] : Manager()->techs) *out++ = tech;
  return true;
}

// An unknown technology counts as one with 0 devices and is no failure, unlike in FakeTechToRes.
inline bool FakeTechDevCount(TECHTYPE tech, int* count) {
  auto it = Manager()->techs.find(tech);
  *count = it == Manager()->techs.end() ? 0 : std::get<2>(it->second);
  return true;
}

// What the fake technology does in its hooks.
struct FakeBehaviour {
  // When false, DoOpen fails and reports no state, whatever openReportsIdle says.
  bool openOk = true;
  bool openReportsIdle = true;  // SetState(Idle) inside DoOpen
  // DoGetInt follows this flag too, while DoGetStr and DoGetBin take the asynchronous way
  // regardless of it.
  bool setAsync = false;        // DoSet* completes later (CompletePending)
  // Tested first in Set, so it wins over the three other flags that Set looks at.
  bool setFails = false;
  bool forgetCompletion = false;  // synchronous Do that never completes
  bool listenAsync = false;
  bool abortable = false;
  bool proxyClient = false;
  bool markAndComplete = false;  // marks the set, then completes it at once
  // Undefined leaves the answer to CDev.
  RESTYPE dependentRes = RESTYPE_Undefined;
};

// A device whose hooks first record the call in a public counter or vector and then act as
// behaviour tells them. Tests steer it through behaviour, drive it through the public CDev calls
// or the small commands below, and finish pending operations with the Complete functions.
class FakeDev : public CDev {
 public:
  FakeDev(TECHTYPE tech, RESTYPE res) : m_tech(tech), m_res(res) {}

  RESTYPE GetResType() override { return m_res; }
  TECHTYPE GetTechType() override { return m_tech; }
  // With openOk set and openReportsIdle cleared the open succeeds but no Idle follows, which
  // leaves the device waiting for a state change.
  bool DoOpen() override {
    ++opens;
    if (behaviour.openOk && behaviour.openReportsIdle)
      SetState(DEVSTATE_Idle, true, "C:\\src\\fakedev.cpp", __LINE__);
    return behaviour.openOk;
  }
  bool DoClose() override { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
  bool DoReset() override {
    ++resets;
    return true;
  }
  // Counted apart from aborts, which goes up only when the function registered by AllowAbort runs.
  bool DoAbort() override {
    ++abortCommands;
    return true;
  }
  bool DoEventNotify(const CEvent& event) override {
    int p[4];
    event.GetParams(&p[0], &p[1], &p[2], &p[3]);
    notified.push_back({p[0], GetCurrentThreadId()});
    return true;
  }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override {
    // One factory serves all FakeDev objects and outlives them; the caller gets a pointer and no
    // ownership.
    static TRouterInfoFactory<CRouterInfo> f;
    *factory = &f;
    return true;
  }
  // The listen is recorded before the outcome is chosen. With listenAsync it is only marked as
  // pending, otherwise it completes inside this call.
  bool DoListen(TECHTYPE tech, int index) override {
    listens.push_back({tech, index});
    if (behaviour.listenAsync) return SetAsyncCompletion();
    return OperationCompleteListen(true);
  }
  bool DoUnlisten() override {
    ++unlistens;
    return OperationCompleteUnlisten(true);
  }
  bool DoSetInt(REGID id, const int*, int, int value) override {
    return Set(id, std::to_string(value));
  }
  bool DoSetBool(REGID id, const int*, int, bool value) override {
    return Set(id, value ? "true" : "false");
  }
  bool DoSetStr(REGID id, const int*, int, const char* value) override { return Set(id, value); }
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override {
    techGets.push_back(id);
    // The caller's pointer is handed over and CompleteInt delivers the value later. The
    // synchronous answer below shows which index came through: a first index of 3 gives 1003, no
    // index gives 1000.
    if (behaviour.setAsync) return SetAsyncResultInt(value);
    *value = 1000 + (count > 0 ? indexes[0] : 0);
    return OperationComplete(true);
  }
  // Leaves the operation pending on each call; CompleteStr supplies the text.
  bool DoGetStr(REGID id, const int*, int, char* buffer, int size, int* length) override {
    techGets.push_back(id);
    return SetAsyncResultStr(buffer, size, length);
  }
  bool DoGetBin(REGID id, const int*, int, void* buffer, int size, int* length) override {
    techGets.push_back(id);
    return SetAsyncResultBin(buffer, size, length);
  }
  bool UsesProxyServer() override { return behaviour.proxyClient; }
  bool GetDependentServerResType(RESTYPE* res) override {
    if (behaviour.dependentRes == RESTYPE_Undefined) return CDev::GetDependentServerResType(res);
    *res = behaviour.dependentRes;
    return true;
  }
  bool DoAvailable() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoUnavailable() override {
    return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
  }
  bool OnResMsg(int n, WPARAM wp, LPARAM) override {
    resMsgs.push_back({n, static_cast<int>(wp)});
    return true;
  }
  bool OnResTimer(int timer) override {
    resTicks.push_back(timer);
    return true;
  }
  bool OnTechTimer(int timer) override {
    techTicks.push_back(timer);
    return true;
  }
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override {
    // Noted before the base class sees the message, so messages that CDev handles itself are
    // recorded as well.
    windowMsgs.push_back(msg);
    return CDev::WindowProc(hwnd, msg, wp, lp);
  }
  bool GetStateTable(const STATETABLEROW** rows, int* count) override {
    *rows = kTable;
    *count = static_cast<int>(std::size(kTable));
    return true;
  }

  // A media-like command with a completion handler waiting for Idle.
  bool Play(bool ok = true) {
    // PlayDone belongs to FakeDev while the handler type is a member pointer of the base, hence
    // the cast. It is valid because the handler is registered on a FakeDev object. If entry is
    // refused, the command returns without calling OnCommandExit.
    if (!OnCommandEntry(COMMAND_Play, static_cast<DevCompletionFn>(&FakeDev::PlayDone),
                        DEVSTATE_Idle))
      return false;
    return OnCommandExit(ok);
  }
  bool PlayWithoutHandler() {
    if (!OnCommandEntry(COMMAND_Play)) return false;
    return OnCommandExit(true);
  }
  // Reports a state change from inside the command, then fails the command.
  bool PlayReportingThenFailing() {
    if (!OnCommandEntry(COMMAND_Play)) return false;
    SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
    return OnCommandExit(false);
  }
  bool PlayDone(bool result) {
    handlerResults.push_back(result);
    return true;
  }
  // The technology learns the outcome of a pending set on the owner thread.
  bool CompletePending(bool result) { return OperationComplete(result); }
  // The typed completions carry the value along with the result and are the counterparts of the
  // SetAsyncResult calls in the getters.
  bool CompleteInt(bool result, int value) { return OperationCompleteInt(result, value); }
  bool CompleteStr(bool result, const char* value) { return OperationCompleteStr(result, value); }
  bool CompleteBin(bool result, const void* d, int n) { return OperationCompleteBin(result, d, n); }
  // The abort function receives a plain CDev. The downcast holds because the function is
  // registered on this FakeDev.
  bool AllowAbort() { return SetAbortFunction([](CDev* d) {
      static_cast<FakeDev*>(d)->aborts++;
      return true;
    }); }
  bool NotifyTone() { return Notify(NOTIFYTYPE_Tone); }
  // The format and its argument make the text "step 4".
  bool BadSubState(DEVSUBSTATE next) { return ResetOnBadSubState(next, "step %d", 4); }
  using CDev::ClearAbortFunction;
  using CDev::OnCommandEntry;
  using CDev::OnCommandExit;
  using CDev::SetAbortFunction;

  FakeBehaviour behaviour;
  int opens = 0, resets = 0, unlistens = 0, aborts = 0, abortCommands = 0;
  // Values are kept as text so that the three setters share one list: integer 1 is stored as "1"
  // and true as "true".
  std::vector<std::pair<REGID, std::string>> sets;
  std::vector<REGID> techGets;
  std::vector<std::pair<TECHTYPE, int>> listens;
  std::vector<std::pair<int, DWORD>> notified;
  std::vector<std::pair<int, int>> resMsgs;
  std::vector<int> resTicks, techTicks;
  std::vector<UINT> windowMsgs;
  std::vector<bool> handlerResults;

 private:
  // The common end of the three setters. The order of the tests is the precedence of the flags:
  // setFails, forgetCompletion, markAndComplete, setAsync, and with none of them set the operation
  // completes at once.
  bool Set(REGID id, const std::string& value) {
    // Recorded before any flag is looked at, so a set that fails is listed too.
    sets.push_back({id, value});
    if (behaviour.setFails) return false;
    if (behaviour.forgetCompletion) return true;
    // The mark has to come before the completion, and the completion is skipped if the mark is
    // refused.
    if (behaviour.markAndComplete) return SetAsyncCompletion() && OperationComplete(true);
    if (behaviour.setAsync) return SetAsyncCompletion();
    return OperationComplete(true);
  }
  TECHTYPE m_tech;
  RESTYPE m_res;
};

// A private Windows directory with a profile and the recording client; the
// stand-in manager installed behind the device link.
class DevFixture : public ::testing::Test {
 protected:
  // The client is installed once for the whole suite; SetUp clears its record before each test.
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }

  void SetUp() override {
    ASSERT_NE(probe, nullptr);
    windir = velimtest::UsePrivateDirs("dev");
    velimtest::WriteFile(windir + "/Velim.INI",
                         "[VelimClients]\nvelimclient_full.dll\n[Profile]\nPath=Profile\n");
    DestroyProfileStore();
    ResetRouterGroups();
    *probe = ClientProbe{};
    // Each entry is resource type, first resource index and device count. Media resources 0 to 3
    // are SimMedia and 4 to 11 are R4DxMedia. Trunks are numbered on their own and start again at
    // 0.
    manager.techs[TECHTYPE_SimMedia] = {RESTYPE_Media, 0, 4};
    manager.techs[TECHTYPE_R4DxMedia] = {RESTYPE_Media, 4, 8};
    manager.techs[TECHTYPE_SimTrunk] = {RESTYPE_Trunk, 0, 4};
    Manager() = &manager;
    ClearDevLink();
    // Members that are not assigned below keep the defaults of DevLink.
    DevLink link;
    link.TechToRes = &FakeTechToRes;
    link.GetDevPtr = &FakeGetDevPtr;
    link.DevCloseCallBack = &FakeDevCloseCallBack;
    link.GetTechTypeCount = &FakeTechTypeCount;
    link.GetTechTypes = &FakeTechTypes;
    link.GetTechDevCount = &FakeTechDevCount;
    SetDevLink(link);
  }

  void TearDown() override {
    // Devices go first, while the manager pointer and the device link are still in place. A device
    // is in open or in closed, so each one is deleted once. The maps need no clearing because the
    // fixture object is new for each test.
    for (auto& [key, dev] : manager.open) delete dev;
    for (CDev* dev : manager.closed) delete dev;
    Manager() = nullptr;
    ClearDevLink();
    ResetRouterGroups();
    DestroyProfileStore();
  }

  CTechProfile& Profile() { return profile; }

  // Creates and opens a device as CDevMgr::Open would; null when it failed.
  FakeDev* OpenDev(TECHTYPE tech, int index, const FakeBehaviour& behaviour = {}) {
    RESTYPE res = std::get<0>(manager.techs[tech]);
    auto* dev = new FakeDev(tech, res);
    // Must be set before Open, because DoOpen already reads it.
    dev->behaviour = behaviour;
    if (!dev->Open(index, &monitor)) {
      delete dev;
      return nullptr;
    }
    // Registered only after Open has succeeded, so FakeGetDevPtr does not find the device while
    // DoOpen runs. From here on the manager owns it.
    manager.open[{res, dev->GetResIndex()}] = dev;
    return dev;
  }

  // Open and pump until the device has reported Idle.
  FakeDev* OpenIdle(TECHTYPE tech, int index, const FakeBehaviour& behaviour = {}) {
    FakeDev* dev = OpenDev(tech, index, behaviour);
    // Only for behaviours that do report Idle; with openReportsIdle cleared nothing ends this wait
    // but PumpUntil's own limit.
    if (dev) PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; });
    return dev;
  }

  int LastError() const { return probe->lastNumber; }
  std::string LastText() const { return probe->lastText; }

  static ClientProbe* probe;
  std::string windir;
  FakeManager manager;
  CTechProfile profile;
  RecordingMonitor monitor;
};
// Inline, so that several test sources can include this header and still share one definition.
inline ClientProbe* DevFixture::probe = nullptr;

}  // namespace devtest
