// A QEL program drives the CTI plug-in against the simulated switch: it
// assigns devices, places and answers a call, reads the call events and a
// route query, waits for a scripted event and sees the monitor thread end.
#include "engine_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Variables by number: ch 0, ref 1, mon 2, v 3, w 4, rt 5, n 6, e 7.
const char* kProgram = R"(dec
  var ch : 10, ref : 10, mon : 10, v : 200, w : 200, rt : 10, n : 10, e : 10;
  rll "ctiplug.dll";
enddec
program
  pymlog("refused ", ctiAssign("0", "200", "3001", "", "L1", "net", "0", "", ""), " [", ch, "] ", ctiErrMsg("102"));
  pymlog("assign ", ctiAssign("0", "200", "3001", "srv", "L1", "net", "0", "", ""), " ", ch);
  pymlog("assign monitored ", ctiAssign("2", "202", "4001", "srv", "L1", "net", "0", "", ""), " ", mon);
  pymlog("make ", ctiMakeCall(ch, "4001", "order 17", "1"), " ", ref);
  pymlog("answer ", ctiAnswerCall(mon, ref));
  pymlog("hold ", ctiHoldCall(mon, ref));
  pymlog("unknown call ", ctiHoldCall(mon, "1"));
  pymlog("faulty library ", ctiHoldCall(mon, "-7"));
  pymlog("too long ", ctiMakeCall(ch, "12345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890", "", "1"));
  sleep(5);
  e = ctiGetEvent(mon, "1");
  n = ctiGetEventParam(mon, e, "0", "3");
  pymlog("event ", e, " type ", v);
  e = ctiGetEvent(mon, "1");
  n = ctiGetEventParam(mon, e, "0", "3");
  pymlog("event ", e, " type ", v);
  e = ctiGetEvent(mon, "1");
  n = ctiGetEventParam(mon, e, "0", "3");
  pymlog("event ", e, " type ", v);
  n = ctiGetEventParam(mon, "2", "2", "3");
  pymlog("reference ", v);
  n = ctiGetEventParam(mon, "2", "10", "3");
  pymlog("device ", v);
  n = ctiGetEventParam(mon, "2", "40", "3");
  pymlog("stamp ", v);
  pymlog("selector ", ctiGetEventParam(mon, "2", "42", "3"));
  pymlog("no more ", ctiGetEvent(mon, "1"));
  pymlog("discarded ", ctiGetEventParam(mon, "0", "0", "3"));
  pymlog("no route list ", ctiGetRouteQuery(mon, "1"));
  pymlog("snapshot ", ctiSnapshot(mon, "3", "4", "6"), " ", n, " ", v, " ", w);
  pymlog("information ", ctiGetChannelInformation(mon, "5", "3"), " ", v, " ", ctiGetChannelInformation(mon, "15", "3"));
  pymlog("wait ", ctiGetEvent(mon, "0"));
  n = ctiGetEventParam(mon, "3", "25", "3");
  pymlog("scripted ", v);
  pymlog("assign routing ", ctiAssign("5", "201", "5000", "srv", "L1", "net", "0", "", ""), " ", rt);
  pymlog("no event list ", ctiGetEvent(rt, "1"));
  pymlog("to routing point ", ctiMakeCall(ch, "5000", "", "1"));
  e = ctiGetRouteQuery(rt, "0");
  n = ctiGetRouteQueryParam(rt, e, "8", "3");
  n = ctiGetRouteQueryParam(rt, e, "4", "4");
  pymlog("query ", e, " ", v, " from ", w);
  n = ctiGetRouteQueryParam(rt, e, "0", "3");
  pymlog("respond ", ctiRespondToRouteQuery(rt, v, "4001", ""));
  pymlog("query not stored ", ctiGetRouteQueryParam(rt, "9", "0", "3"));
  pymlog("routed ", ctiGetEvent(mon, "0"));
  n = ctiGetEventParam(mon, "4", "0", "3");
  pymlog("routed type ", v);
  pymlog("failed ", ctiGetEvent(mon, "0"));
  sleep(2);
  pymlog("after failure ", ctiGetEvent(mon, "1"));
  n = ch;
  pymlog("deassign ", ctiDeassign(ch));
  pymlog("gone ", ctiHoldCall(n, "1"));
  pymlog("again ", ctiAssign("0", "200", "3002", "srv", "L1", "net", "0", "", ""), " ", ch);
  pymlog("deassign monitored ", ctiDeassign(mon), " ", ctiDeassign(rt));
endprogram
)";

// Events and a failure the simulated server raises on its own.
const char* kScenario = "4000 event 4001 99 hello\n9000 fail 4001 107\n";

// Compares whole lines, so "hold 1" is not satisfied by a line such as "hold 103".
bool has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Runs the program in the host and judges it by the exit code and the log. The steps depend on one
// another: making, answering and holding the call raise events 0, 1 and 2, the scenario raises 3
// and the routed call 4, and later lines read these by number.
TEST(CtiPlugin, AProgramPlacesCallsAndReadsEventsAndRouteQueries) {
  RunDir d;
  d.write("scenario.txt", kScenario);
  // The scenario's path must be in the environment before the host starts. Its first line leads to
  // "wait 3" and "scripted hello", its second to "failed -107" and then "after failure -4", once
  // the monitor thread has dropped its list.
  setenv("QEL_CTI_SCENARIO", d.path("scenario.txt").c_str(), 1);
  // Names agent.kx, the program compiled from kProgram in the next step, and loads the plug-in
  // under the name that the program's rll line uses.
  d.write("app.pym", "[AutoStart]\nKXProgram1=agent.kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=ctiplug.dll\n");
  d.compile("agent", kProgram);
  // An ASSERT, since after a failed run the comparisons below would tell nothing.
  ASSERT_EQ(d.run(host_path(), {"app.pym"}, 60000), 0);
  std::string log = d.log();
  // The program's own lines are checked in this list, the plug-in's in the raw log.
  std::vector<std::string> lines = task_lines(log);
  const char* expected[] = {
      "refused 102 [] No server given",
      "assign 1 0",
      "assign monitored 1 1",
      "make 1 5001",
      "answer 1",
      "hold 1",
      "unknown call 103",
      "faulty library -1",
      "too long -4",
      "event 0 type 2",     // delivered
      "event 1 type 3",     // established
      "event 2 type 5",     // held
      "reference 5001",
      "device 4001",
      "selector -4",
      "no more -3",
      "discarded -3",
      "no route list -4",
      "snapshot 1 1 5001 5",
      "information 1 4001 -4",
      "wait 3",
      "scripted hello",
      "assign routing 1 2",
      "no event list -4",
      "to routing point 1",
      "query 0 5000 from 3001",
      "respond 1",
      "query not stored -3",
      "routed 4",
      "routed type 2",
      "failed -107",
      "after failure -4",
      "deassign 1",
      "gone -2",
      "again 1 0",
      "deassign monitored 1 1",
  };
  // Looks for each line anywhere, so the order is not checked; a failure prints the line and the
  // whole log. The assigns show numbers being reused: they give 0, 1 and 2, and after channel 0 is
  // deassigned the next one gives 0 again.
  for (const char* line : expected) EXPECT_TRUE(has(lines, line)) << line << "\n" << log;
  // The stamp varies from run to run, so its form is tested: 4 + 5 x 2 + 3 = 17 digits, as
  // FieldText prints it.
  std::regex stamp(R"(stamp \d{17})");
  bool stamped = false;
  // regex_match must cover the full line, so an extra digit would not pass.
  for (const std::string& l : lines) stamped |= std::regex_match(l, stamp);
  EXPECT_TRUE(stamped) << log;
  // The hold on reference -7 answers -1 to the script and leaves this line in the log. ChanId is
  // the library's handle and not the script's channel number, hence the pattern for any number.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(@E ctiplug: Exception in TChannels::HoldCall, ChanId=\d+, CallRefId=-7)")))
      << "the operation's exception line carries its values\n" << log;
  // Searched as parts of the log, since other text may surround them. The third belongs to the
  // called number that does not fit its field, which is refused before anything is queued. The
  // last is the fixed beginning of the start line, as the build date and time follow it.
  for (const char* line : {"@E ctiplug: Error in TChannels::HoldCall, Error=Call reference not found, callRefId=1",
                           "@E ctiplug: Error in TChannels::Assign, Error=No server given",
                           "@E ctiMakeCall, argument 2 is longer than 127 characters", "BRL RLL   "})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace
