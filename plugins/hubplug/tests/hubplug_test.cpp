// QEL programs in two engines talking through the hub plug-in: one engine's
// task runs the hub and waits for a message, the other's sends it; a
// semaphore held in one engine makes the other's task wait for it.
#include "engine_fixture.h"

#include "com/classreg.h"
#include "net/socket.h"
#include "platform/ini.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The log unbuffered: an engine killed at a time-out still shows how far its
// task got.
const char* kPym =
    "[Log]\nBuffer=0\nCommit=1\n[AutoStart]\nKXProgram1=%s.kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=hubplug.dll\n";

std::string pym(const std::string& program) {
  char buf[256];
  std::snprintf(buf, sizeof buf, kPym, program.c_str());
  return buf;
}

// Serves the hub, holds S, waits for a message and gives S up after it. The
// other engine's task acts only once "ready" is set, after S is held and
// the queue seen empty.
const char* kServing = R"(dec
  var r : 20, n : 5, port : 10;
  rll "hubplug.dll";
enddec
program
  port = getenv("HUB_PORT");
  pymlog("start ", HubStartServer(port));
  pymlog("connect ", HubServerConnect("127.0.0.1", port));
  pymlog("name ", HubSetName("taskA"));
  pymlog("sem ", HubSemSet("S"));
  pymlog("empty ", HubMsgGet(0));
  HubVarDim("ready");
  HubVarSet("ready", "yes");
  r = HubMsgGet(50);
  while (r <> 0 and n < 40)
    n++;
    r = HubMsgGet(50);
  endwhile
  pymlog("get ", r);
  pymlog("text ", HubGetMsgString());
  pymlog("sender ", HubGetMsgSender());
  sleep(10);
  pymlog("clear ", HubSemClear("S"));
  pymlog("last ", HubMsgGet(100), " ", HubGetMsgString());
  pymlog("unknown ", HubMsgSend("nobody", "x"), " ", HubGetLastError());
  pymlog("range ", HubMsgGet(36001));
endprogram
)";

// Connects (the hub may not be up yet), waits for the other side to be
// ready, sends "hi", waits for S and releases it before its last message:
// the serving engine, which holds the hub, ends once that message is read.
// "ready" is compared with strneq: <> compares numbers, and every word is 0.
const char* kSending = R"(dec
  var r : 20, n : 5, port : 10;
  rll "hubplug.dll";
enddec
program
  port = getenv("HUB_PORT");
  r = HubServerConnect("127.0.0.1", port);
  while (r <> 0 and n < 100)
    n++;
    sleep(1);
    r = HubServerConnect("127.0.0.1", port);
  endwhile
  pymlog("connect ", r);
  pymlog("name ", HubSetName("taskB"));
  n = 0;
  r = HubVarGet("ready");
  while (r strneq "yes" and n < 100)
    n++;
    sleep(1);
    r = HubVarGet("ready");
  endwhile
  pymlog("ready ", r);
  n = 0;
  r = HubMsgSend("taskA", "hi");
  while (r <> 0 and n < 100)
    n++;
    sleep(1);
    r = HubMsgSend("taskA", "hi");
  endwhile
  pymlog("send ", r);
  pymlog("sem ", HubSemSet("S"));
  pymlog("release ", HubSemClear("S"));
  pymlog("bye ", HubMsgSend("taskA", "bye"));
endprogram
)";

// The machine of the engines: the hub object registered, no pop-ups, and a
// free port for the hub in HUB_PORT.
void prepare_machine(const RunDir& d) {
  setenv("QEL_WINDIR", d.win.c_str(), 1);
  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  char lib[PATH_MAX];
  ASSERT_NE(realpath(std::getenv("QEL_HUBOBJ_LIB"), lib), nullptr);
  ASSERT_EQ(com::RegisterServerLibrary(lib), S_OK);
  for (const char* key : {"ErrorPopup", "LogForce"}) ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", key, "No"));
  ASSERT_TRUE(plat::IniSet("WYX.INI", "NetworkHub", "HubServerConnectionAttempts", "1"));
  int probe = net::TcpListen(0x7F000001, 0, 1);
  std::string port = std::to_string(net::BoundPort(probe));
  net::Close(probe);
  setenv("HUB_PORT", port.c_str(), 1);
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

TEST(HubPlugin, TasksOfTwoEnginesMeetThroughTheHub) {
  RunDir a, b;
  b.win = a.win;   // one machine: one registry and one WYX.INI
  prepare_machine(a);

  a.write("app.pym", pym("serving"));
  b.write("app.pym", pym("sending"));
  a.compile("serving", kServing);
  b.compile("sending", kSending);
  void* serving = a.start(host_path(), {"app.pym"});
  void* sending = b.start(host_path(), {"app.pym"});
  ASSERT_TRUE(serving && sending);
  EXPECT_EQ(a.wait(serving, 60000), 0);
  EXPECT_EQ(b.wait(sending, 60000), 0);

  std::vector<std::string> la = task_lines(a.log()), lb = task_lines(b.log());
  struct Case {
    const std::vector<std::string>* lines;
    const char* line;
  } cases[] = {
      {&la, "start 0"},       {&la, "connect 0"},      {&la, "name 0"},     {&la, "empty -2"},
      {&la, "sem 1"},         {&la, "get 0"},          {&la, "text hi"},    {&la, "sender taskB"},
      {&la, "clear 0"},       {&la, "last 0 bye"},     {&la, "unknown -1 20010"},
      {&la, "range -1"},      {&lb, "connect 0"},      {&lb, "name 0"},     {&lb, "send 0"},
      {&lb, "ready yes"},     {&lb, "sem 0"},          {&lb, "bye 0"},      {&lb, "release 0"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(has(*c.lines, c.line)) << c.line << "\n" << (c.lines == &la ? a.log() : b.log());
}

// One engine, two tasks: the serving task reads an urgent message before a
// normal one sent earlier, then stops its hub while the other task waits
// for a message, which ends that wait with -1.
const char* kHost = R"(dec
  var r : 20, n : 5, port : 10;
  rll "hubplug.dll";
enddec
program
  port = getenv("HUB_PORT");
  pymlog("start ", HubStartServer(port));
  pymlog("connect ", HubServerConnect("127.0.0.1", port));
  pymlog("name ", HubSetName("host"));
  r = HubMsgQueueCount();
  while (r < 2 and n < 100)
    n++;
    sleep(1);
    r = HubMsgQueueCount();
  endwhile
  pymlog("queued ", r);
  pymlog("first ", HubMsgGet(0), " ", HubGetMsgString());
  pymlog("second ", HubMsgGet(0), " ", HubGetMsgString());
  sleep(5);
  pymlog("stop ", HubStopServer());
endprogram
)";

const char* kGuest = R"(dec
  var r : 20, n : 5, port : 10;
  rll "hubplug.dll";
enddec
program
  port = getenv("HUB_PORT");
  r = HubServerConnect("127.0.0.1", port);
  while (r <> 0 and n < 100)
    n++;
    sleep(1);
    r = HubServerConnect("127.0.0.1", port);
  endwhile
  pymlog("trace ", HubSetLog(2));
  pymlog("name ", HubSetName("guest"));
  n = 0;
  r = HubPriorityMsgSend("host", "normal", "x");
  while (r <> 0 and n < 100)
    n++;
    sleep(1);
    r = HubPriorityMsgSend("host", "normal", "x");
  endwhile
  pymlog("normal ", r);
  pymlog("urgent ", HubPriorityMsgSend("host", "urgent", "1"));
  pymlog("lost ", HubMsgGet(300));
  pymlog("after ", HubMsgSend("host", "late"), " ", HubGetLastError());
  pymlog("why ", HubGetLastErrorString());
  HubClearLastError();
  pymlog("cleared ", HubGetLastError(), " [", HubGetLastErrorString(), "]");
endprogram
)";

TEST(HubPlugin, UrgentFirstAndALostConnectionEndsAWait) {
  RunDir d;
  prepare_machine(d);
  d.write("app.pym", "[AutoStart]\nKXProgram1=host.kx\nKXProgram2=guest.kx\n[GUI]\nStopIfNoTasks=1\n"
                     "[RLLs]\nRLL1=hubplug.dll\n");
  d.compile("host", kHost);
  d.compile("guest", kGuest);
  EXPECT_EQ(d.run(host_path(), {"app.pym"}, 60000), 0);
  std::string log = d.log();
  std::vector<std::string> lines = task_lines(log);
  for (const char* line : {"start 0", "queued 2", "first 0 urgent", "second 0 normal", "stop 0", "trace 0",
                           "normal 0", "urgent 0", "lost -1", "after -1 20004", "cleared 0 []"})
    EXPECT_TRUE(has(lines, line)) << line << "\n" << log;
  EXPECT_NE(log.find("@I 0x"), std::string::npos) << "the plug-in's trace lines";
  EXPECT_NE(log.find("why PriorityMsgSend("), std::string::npos) << "the failed member's text\n" << log;
}

// Before, a task whose hub object could not be created read 0 from
// HubGetLastError and nothing told it why its calls gave -1.
const char* kNoClass = R"(dec
  rll "hubplug.dll";
enddec
program
  pymlog("name ", HubSetName("lonely"));
  pymlog("error ", HubGetLastError());
  pymlog("why ", HubGetLastErrorString());
endprogram
)";

TEST(HubPlugin, AHubObjectThatCannotBeCreatedIsTheTasksLastError) {
  RunDir d;
  setenv("QEL_WINDIR", d.win.c_str(), 1);
  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  d.write("app.pym", pym("noclass"));
  d.compile("noclass", kNoClass);
  EXPECT_EQ(d.run(host_path(), {"app.pym"}), 0);
  std::string log = d.log();
  std::vector<std::string> lines = task_lines(log);
  EXPECT_TRUE(has(lines, "name -1")) << log;
  EXPECT_TRUE(has(lines, "error 340")) << "REGDB_E_CLASSNOTREG's code\n" << log;
  const std::string why = "why Failed to create HubObj ActiveX control, REGDB_E_CLASSNOTREG (class Halvern.HubObj ";
  EXPECT_NE(log.find(why), std::string::npos) << log;
  EXPECT_NE(log.find("is not registered"), std::string::npos) << log;
}

}  // namespace

namespace {

// The task library's limits as a program meets them: an argument as long as
// MaxArgvLength reaches the worker (which finds no hub object here), one
// character more is refused with -9 at once. (The engine passes at most
// sixteen arguments, so a seventeenth never reaches the library from a
// program; the library's own test covers that refusal.)
const char* kLimits = R"(dec
  rll "hubplug.dll";
enddec
program
  pymlog("longest ", HubVarDim("12345678"));
  pymlog("longer ", HubVarDim("123456789"));
  pymlog("sixteen ", HubVarDim("a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"));
endprogram
)";

TEST(HubPlugin, TheTaskLibraryRefusesArgumentsItHasNoRoomFor) {
  RunDir d;
  d.write("app.pym", "[AutoStart]\nKXProgram1=limits.kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=hubplug.dll\n"
                     "[RLLParameters]\nMaxArgvLength=8\n");
  d.compile("limits", kLimits);
  EXPECT_EQ(d.run(host_path(), {"app.pym"}), 0);
  std::string log = d.log();
  std::vector<std::string> lines = task_lines(log);
  for (const char* line : {"longest -1", "longer -9", "sixteen -1"})
    EXPECT_TRUE(has(lines, line)) << line << "\n" << log;
  EXPECT_NE(log.find("The length of the argument(0) is greater than the allowed(8)"), std::string::npos) << log;
}

}  // namespace
