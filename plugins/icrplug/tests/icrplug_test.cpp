// QEL programs drive the routing plug-in and through it the board switching
// object against the fake routing service: switching calls reach the
// service, bad arguments are refused before it, and tasks waiting for
// ring-status events are woken by them and read the queue they share.
#include "engine_fixture.h"

#include "com/classreg.h"
#include "fake_log_server.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "ring_events.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The object registered on this machine, the log server it writes to and
// the routing service it drives, whose ring events are scripted. Log files
// whose name holds "refused" are not saved.
class Machine {
 public:
  Machine(RunDir& d, const std::string& rings) : d_(d) {
    setenv("QEL_WINDIR", d.win.c_str(), 1);
    setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
    char lib[PATH_MAX];
    EXPECT_NE(realpath(std::getenv("QEL_ICROBJ_LIB"), lib), nullptr);
    EXPECT_EQ(com::RegisterServerLibrary(lib), S_OK);
    setenv("ICR_SAVED_LOG", d.path("object.log").c_str(), 1);
    log_ = std::make_unique<FakeLogServer>("refused");
    EXPECT_TRUE(log_->Ready());
    d.write("rings.txt", rings);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    plat::SpawnOptions opt;
    opt.stdoutFd = out[1];
    service_ = plat::Spawn({std::getenv("QEL_PYTHON3"), std::getenv("QEL_FAKE_ROUTING_SERVICE"), d.rundir,
                            d.path("commands.txt"), "--rings", d.path("rings.txt")},
                           opt);
    close(out[1]);
    char ready[6] = {};
    EXPECT_EQ(read(out[0], ready, 5), 5);
    close(out[0]);
  }
  ~Machine() {
    if (!service_) return;
    plat::TerminateProcessHandle(service_, 15);
    WaitForSingleObject(service_, 5000);
    CloseHandle(service_);
  }
  // The commands the service received, one line of hexadecimal bytes each.
  std::vector<std::string> Commands() const {
    std::string text = d_.read("commands.txt");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  const FakeLogServer& Log() const { return *log_; }

 private:
  RunDir& d_;
  std::unique_ptr<FakeLogServer> log_;
  HANDLE service_ = nullptr;
};

std::string pym(const std::vector<std::string>& programs) {
  std::string text = "[AutoStart]\n";
  for (std::size_t i = 0; i < programs.size(); ++i) text += "KXProgram" + std::to_string(i + 1) + "=" + programs[i] + ".kx\n";
  return text + "[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=icrplug.dll\n";
}

// Where 'line' stands among the task lines; npos when it is missing.
std::size_t place(const std::vector<std::string>& lines, const std::string& line) {
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? std::string::npos : static_cast<std::size_t>(it - lines.begin());
}

const char* kSwitching = R"(dec
  var saved : 200;
  rll "icrplug.dll";
enddec
program
  saved = getenv("ICR_SAVED_LOG");
  pymlog("count ", ICRGetCount());
  pymlog("listen ", ICRListenTo("0", "5", "7"));
  pymlog("listen bad board ", ICRListenTo("x", "5", "7"));
  pymlog("listen bad slot ", ICRListenTo("0", "5", "slot"));
  pymlog("listen unknown board ", ICRListenTo("3", "5", "7"));
  pymlog("listen out of range ", ICRListenTo("300", "5", "7"));
  pymlog("route ", ICRRoute("1", "2", "3", "4", "5"));
  pymlog("route bad port ", ICRRoute("1", "2", "3", "4", "-"));
  pymlog("transmit ", ICRTransmitTo("0", "12", "40"), " ", ICRUnTransmit("0", "12"), " ", ICRUnListen("0", "5"));
  pymlog("patterns ", ICRTransmitPatternToH100("1", "3", "213"), " ", ICRTransmitPatternToMC3("1", "4", "127"));
  pymlog("clock ", ICRSetCTClockMode("0", "1", "2"), " ", ICRSetCTClockMode("1", "1", "2", "9"));
  pymlog("clock seven ", ICRSetCTClockMode("0", "1", "2", "3", "4", "5", "6"));
  pymlog("clock bad third ", ICRSetCTClockMode("0", "1", "2", "3", "4", "z"));
  pymlog("state ", ICRGetState(), " ", ICRGetStateName(), " ", ICRGetStateName("1"));
  pymlog("state bad board [", ICRGetState("x"), "]");
  pymlog("bus ", ICRGetScBusBase("1"), " ", ICRGetScBusCount("1"), " ", ICRGetVersion("0"));
  pymlog("bus unknown board [", ICRGetScBusBase("9"), "]");
  pymlog("level ", ICRSetLogLevel("2"), " ", ICRGetLogLevel(), " ", ICRSetLogLevel("high"));
  pymlog("reset ", ICRReset("1"), " ", ICRReset("b"));
  pymlog("note ", ICRLogWrite("a note"));
  pymlog("save ", ICRSaveLogFile(saved, "0"));
  pymlog("save refused ", ICRSaveLogFile(saved & ".refused", "0"));
  pymlog("overwrite ", ICRSaveLogFile(saved, "5"), " ", ICRSaveLogFile(saved, "yes"));
  pymlog("no event [", ICRRingStatusEvent_GetStatus(), "] ", ICRRingStatusEvent_ReleaseEvent());
endprogram
)";

TEST(RoutingPlugin, SwitchingCallsReachTheServiceAndBadArgumentsDoNot) {
  RunDir d;
  Machine machine(d, "");
  d.write("app.pym", pym({"switching"}));
  d.compile("switching", kSwitching);
  ASSERT_EQ(d.run(host_path(), {"app.pym"}, 60000), 0);
  std::string log = d.log();
  std::vector<std::string> lines = task_lines(log);
  for (const char* line : {
           "count 2",
           "listen 1",
           "listen bad board 0",
           "listen bad slot 0",
           "listen unknown board 0",
           "listen out of range 1",
           "route 1",
           "route bad port 0",
           "transmit 1 1 1",
           "patterns 1 1",
           "clock 1 1",
           "clock seven 0",
           "clock bad third 0",
           "state 3 Idle Idle",
           "state bad board []",
           "bus 128 128 v1.0",
           "bus unknown board []",
           "level 1 2 0",
           "reset 1 0",
           "note 1",
           "save 1",
           "save refused 0",
           "overwrite 1 0",
           "no event [] 0",
       })
    EXPECT_NE(place(lines, line), std::string::npos) << line << "\n" << log;
  for (const char* line : {
           "@E icrplug: ICRListenTo() Invalid board index",
           "@E icrplug: ICRListenTo() Invalid rcv timeslot",
           "@E icrplug:ListenTo(iBoardIndex, iH100Port, iRcvTimeslot)error 20004 Error 2 during Operation",
           "@E icrplug: ICRRoute() Invalid H100 port",
           "@E icrplug: ICRSetCTClockMode() Invalid number of arguments",
           "@E icrplug: ICRSetCTClockMode() Invalid optional argument #3",
           "@E icrplug: ICRGetState() Invalid board index",
           "@E icrplug:GetScBusBase(iBoardIndex, &lRet)error 20004",
           "@E icrplug: ICRSetLogLevel() Invalid log level",
           "@E icrplug: ICRReset() Invalid board index",
           "@E icrplug:SaveLogFile((BSTR) btFileName, vOKToOverwrite)error 20013 Unable to save the log file.",
           "@E icrplug: ICRSaveLogFile() Second argument is invalid",
           "@E icrplug: There is no event available",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // What reached the service, in order; refused calls and values out of
  // range never did.
  EXPECT_EQ(machine.Commands(), (std::vector<std::string>{
                                    "00 00 00 00 00 00 00 00 00 00 00 00 00",   // GetCount
                                    "06 00 00 00 00 05 00 07 00 00 00 00 00",   // ListenTo(0, 5, 7)
                                    "06 00 00 00 03 05 00 07 00 00 00 00 00",   // board 3: unknown
                                    "07 00 00 00 01 05 00 03 00 02 00 04 00",   // Route(1, 2, 3, 4, 5)
                                    "0a 00 00 00 00 0c 00 28 00 00 00 00 00",   // TransmitTo(0, 12, 40)
                                    "0c 00 00 00 00 0c 00 00 00 00 00 00 00",   // UnTransmit(0, 12)
                                    "0b 00 00 00 00 05 00 00 00 00 00 00 00",   // UnListen(0, 5)
                                    "08 00 00 00 01 03 00 d5 00 00 00 00 00",   // TransmitPatternToH100
                                    "09 00 00 00 01 04 00 7f 00 00 00 00 00",   // TransmitPatternToMC3
                                    "0d 00 00 00 00 01 02 00 00 00 00 00 00",   // SetCTClockMode(0, 1, 2)
                                    "0d 00 00 00 01 01 02 09 00 00 00 00 00",   // SetCTClockMode(1, 1, 2, 9)
                                    "01 00 00 00 01 00 00 00 00 00 00 00 00",   // GetStateName("1")
                                    "03 00 00 00 01 00 00 00 00 00 00 00 00",   // GetScBusBase(1)
                                    "04 00 00 00 01 00 00 00 00 00 00 00 00",   // GetScBusCount(1)
                                    "05 00 00 00 00 00 00 00 00 00 00 00 00",   // GetVersion(0)
                                    "03 00 00 00 09 00 00 00 00 00 00 00 00",   // board 9: unknown
                                    "02 00 00 00 01 00 00 00 00 00 00 00 00",   // Reset(1)
                                }));
  for (const std::string& line : {std::string("@E Invalid Argument: iBoardIndex(300) must be in range 0 to 255"),
                                  std::string("@L a note"), "SLN " + d.path("object.log"),
                                  "SLO " + d.path("object.log")})
    EXPECT_TRUE(machine.Log().WaitFor(line)) << line;
}

// The lower task waits second; both are woken by the first event and see
// the same event (the order of the wakes is the queue's own test below: the
// engine runs the task resumed last first, so the log cannot show it). The higher one releases it. A burst of 257
// wakes the lower one, which reads the queue once the whole burst is in
// (the service sends the events one by one) and finds its first event
// dropped. The
// higher one waits again while the burst is queued: only the last event
// wakes it, and that event drops the next oldest. The lower one then counts
// what is left.
const char* kLower = R"(dec
  var n : 5, r : 5;
  rll "icrplug.dll";
enddec
program
  sleep(10);
  pymlog("lower woken ", ICRWaitForRingStatusEvent());
  pymlog("lower sees ", ICRRingStatusEvent_GetBoardIndex(), " ", ICRRingStatusEvent_GetRingNumber(), " ",
         ICRRingStatusEvent_GetStatus());
  sleep(10);
  pymlog("lower woken again ", ICRWaitForRingStatusEvent());
  sleep(5);
  pymlog("burst oldest ", ICRRingStatusEvent_GetBoardIndex(), " ", ICRRingStatusEvent_GetRingNumber(), " ",
         ICRRingStatusEvent_GetStatus());
  sleep(60);
  r = ICRRingStatusEvent_ReleaseEvent();
  while (r <> 0)
    n++;
    r = ICRRingStatusEvent_ReleaseEvent();
  endwhile
  pymlog("burst queued ", n);
endprogram
)";

const char* kHigher = R"(dec
  rll "icrplug.dll";
enddec
program
  pymlog("higher woken ", ICRWaitForRingStatusEvent());
  pymlog("higher sees ", ICRRingStatusEvent_GetBoardIndex(), " ", ICRRingStatusEvent_GetRingNumber(), " ",
         ICRRingStatusEvent_GetStatus());
  sleep(10);
  pymlog("higher releases ", ICRRingStatusEvent_ReleaseEvent());
  sleep(40);
  pymlog("higher woken again ", ICRWaitForRingStatusEvent());
  pymlog("then oldest ", ICRRingStatusEvent_GetBoardIndex(), " ", ICRRingStatusEvent_GetRingNumber());
endprogram
)";

TEST(RoutingPlugin, OneRingEventWakesEveryWaitingTask) {
  RunDir d;
  // ms after the object registered, board, ring, status, count
  Machine machine(d, "3000 1 7 1\n6000 0 1 0 257\n10000 2 99 1\n");
  d.write("app.pym", pym({"lower", "higher"}));
  d.compile("lower", kLower);
  d.compile("higher", kHigher);
  EXPECT_EQ(d.run(host_path(), {"app.pym"}, 60000), 0);
  std::string log = d.log();
  std::vector<std::string> lines = task_lines(log);
  for (const char* line : {"lower sees 1 7 1", "higher sees 1 7 1", "higher releases 1", "lower woken again 1",
                           "burst oldest 0 2 0", "burst queued 256", "higher woken again 1", "then oldest 0 3"})
    EXPECT_NE(place(lines, line), std::string::npos) << line << "\n" << log;
  // Both were woken by the first event, before either could read it.
  std::size_t sees = std::min(place(lines, "lower sees 1 7 1"), place(lines, "higher sees 1 7 1"));
  for (const char* line : {"lower woken 1", "higher woken 1"}) EXPECT_LT(place(lines, line), sees) << line << "\n" << log;
}

TEST(RingEvents, OneEventWakesEveryWaitingTaskOnceLowestFirst) {
  icr::RingEvents rings;
  for (int task : {5, 2, 9, 2}) rings.Wait(task);
  rings.Forget(9);
  std::vector<int> woken;
  auto wake = [&](int task) { woken.push_back(task); };
  rings.Arrived({1, 7, true}, wake);
  EXPECT_EQ(woken, (std::vector<int>{2, 5}));
  rings.Arrived({1, 8, false}, wake);
  EXPECT_EQ(woken.size(), 2u) << "the second event found nobody waiting";
  ASSERT_NE(rings.Oldest(), nullptr);
  EXPECT_EQ(rings.Oldest()->ring, 7);
}

TEST(RingEvents, TheEventOverTheLimitDropsTheOldest) {
  icr::RingEvents rings;
  for (int ring = 1; ring <= 257; ++ring) rings.Arrived({0, ring, false}, [](int) {});
  EXPECT_EQ(rings.Queued(), 256u);
  EXPECT_EQ(rings.Oldest()->ring, 2);
  int released = 0;
  while (rings.Release()) ++released;
  EXPECT_EQ(released, 256);
  EXPECT_EQ(rings.Oldest(), nullptr);
}

}  // namespace
