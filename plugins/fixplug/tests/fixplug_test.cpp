// The decimal plug-in loaded by the engine and called from a QEL program:
// each case is one call whose result the program logs.
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One table drives the whole test: program() turns each row into a line of QEL that logs the
// call's result between brackets under the row's index. The test compiles that program, runs the
// host with the plug-in configured, and parses the task's log lines back into a map from index to
// result. The rows are then compared with the map, and the log is searched for the error lines the
// failing calls must leave.
struct Case {
  // QEL source, pasted unchanged into the program, so string arguments carry their own quotes.
  const char* call;
  const char* result;
};

// In program order: fixplug_decs changes the default for the calls after it.
const Case kCases[] = {
    {R"(fixplug_add("0.1", "0.2"))", "0.30"},
    {R"(fixplug_add("0.1", "0.2", "5"))", "0.30000"},
    {R"(fixplug_sub("1", "3.25"))", "-2.25"},
    {R"(fixplug_mul("1.5", "-2"))", "-3.00"},
    {R"(fixplug_mul("2", "3", "4", "5"))", "6.00"},   // a fourth argument is no decimals count
    {R"(fixplug_div("10", "4"))", "2.50"},
    {R"(fixplug_div("1", "3", "6"))", "0.333333"},
    {R"(fixplug_div("1", "0"))", "99999999999999999999"},
    {R"(fixplug_div("1", "abc"))", "99999999999999999999"},
    {R"(fixplug_div("1", "-0"))", "99999999999999999999"},
    {R"(fixplug_add("abc", "2"))", "2.00"},
    {R"(fixplug_sqrt("-1"))", "ERROR"},
    {R"(fixplug_sqrt("2", "4"))", "1.4142"},
    {R"(fixplug_log("0"))", "ERROR"},
    {R"(fixplug_exp("1000"))", "ERROR"},
    {R"(fixplug_exp("-1000"))", "ERROR"},
    {R"(fixplug_acos("2"))", "ERROR"},
    {R"(fixplug_pow("2", "10", "0"))", "1024"},
    {R"(fixplug_pow("2"))", "ERROR"},
    {R"(fixplug_pow("-8", "0.5"))", "ERROR"},
    {R"(fixplug_atan2("1", "1", "4"))", "0.7854"},
    {R"(fixplug_sqrt("1", "2", "3"))", "ERROR"},
    {R"(fixplug_cos("0"))", "1.00"},
    {R"(fixplug_rnd("2.5", "2", "0"))", "3.00"},
    {R"(fixplug_rnd("-2.5", "2", "0"))", "-2.00"},
    {R"(fixplug_rnd("-2.5", "0", "0"))", "-2.00"},
    {R"(fixplug_rnd("-2.5", "1", "0"))", "-3.00"},
    {R"(fixplug_rnd("1250", "2", "2"))", "1300.00"},
    {R"(fixplug_rnd("1234", "0", "2"))", "1200.00"},
    {R"(fixplug_rnd("1234", "7", "2"))", "0.00"},
    {R"(fixplug_rnd("3.14159", "1", "-2", "3"))", "3.150"},
    {R"(fixplug_decs("4"))", "4"},
    {R"(fixplug_add("1", "1"))", "2.0000"},
    {R"(fixplug_tanh("0"))", "0.0000"},
    {R"(fixplug_decs("0"))", "0"},
    {R"(fixplug_div("7", "2"))", "4"},   // "%.0f" rounds half to even
};

// Row 3 becomes pymlog("case 3 [", fixplug_mul("1.5", "-2"), "]"); and the index is the key by
// which the test finds the result again.
std::string program() {
  std::string p = "dec\n  var n : 5;\n  rll \"fixplug.dll\";\nenddec\nprogram\n";
  for (std::size_t i = 0; i < std::size(kCases); ++i)
    p += "  pymlog(\"case " + std::to_string(i) + " [\", " + kCases[i].call + ", \"]\");\n";
  return p + "endprogram\n";
}

TEST(FixPlugin, CallsFromAProgramGiveTheirTexts) {
  RunDir d;
  d.write("app.pym", "[AutoStart]\nKXProgram1=calc.kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=fixplug.dll\n");
  d.compile("calc", program());
  ASSERT_EQ(d.run(host_path(), {"app.pym"}), 0);
  std::string log = d.log();
  std::map<std::string, std::string> got;
  for (const std::string& line : task_lines(log)) {
    // The task's other lines, such as messages from the plug-in, are passed over here.
    if (line.rfind("case ", 0) != 0) continue;
    // In "case 3 [-3.00]" the bracket pair is found at 6, so the key is the one character from 5,
    // "3". The result starts at 8 and is 14 - 6 - 3 = 5 characters long, which leaves out the
    // closing bracket.
    std::size_t open = line.find(" [");
    got[line.substr(5, open - 5)] = line.substr(open + 2, line.size() - open - 3);
  }
  // A row that logged nothing reads as an empty string from the map, which no expected result
  // equals, so a lost case fails too.
  for (std::size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(got[std::to_string(i)], kCases[i].result) << kCases[i].call;

  // Each error has its one line, named as the C run time would name it.
  for (const char* line : {"@E fixplug: Error Input value out of range in C function sqrt",
                           "@E fixplug: Error Argument singularity in C function log",
                           "@E fixplug: Error Overflow in C function exp",
                           "@E fixplug: Error Underflow in C function exp",
                           "@E fixplug: Error Input value out of range in C function acos",
                           "@E fixplug: Error Input value out of range in C function pow",
                           "@E fixplug_div(1, 0):  Divide by zero", "@E fixplug_div(1, abc):  Divide by zero",
                           "@E fixplug: Function pow requires 2 or 3 arguments",
                           "@E fixplug: Function sqrt requires 1 or 2 arguments", "PYM/NT Fixed Point RLL (rev "})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace
