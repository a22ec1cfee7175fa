// The phone's command interpreter.
#include "commands.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/process.h"
#include "platform/window.h"
#include "console_phone.h"

namespace {

// Splitting on white space never yields an empty word, so "-" has to stand for one.
std::string Text(const std::string& word) { return word == "-" ? "" : word; }

bool Wait(ConsolePhone& phone, const std::vector<std::string>& w) {
  const std::string what = w.size() > 1 ? w[1] : "";
  const std::string arg = w.size() > 2 ? w[2] : "";
  if (what == "trunk") return WaitFor([&] { return phone.HasTrunk(); });
  if (what == "line") return WaitFor([&] { return phone.TakeLineChange(std::atoi(arg.c_str())); });
  if (what == "app") return WaitFor([&] { return phone.AppState() == std::atoi(arg.c_str()); });
  if (what == "text") return WaitFor([&] { return phone.Display() == arg; });
  // The count only grows, so the test is "at least": a count already past the number meets the
  // wait.
  if (what == "dial") return WaitFor([&] { return phone.DialCount() >= std::atoi(arg.c_str()); });
  return false;
}
// What to look at when a command fails.
const char* FailureHint(const std::vector<std::string>& w, bool known) {
  // For a wait the subject picks the hint, so "wait trunk" looks up "trunk". A bare "wait" keeps
  // its own name and ends at the command list.
  const std::string what = w[0] == "wait" && w.size() > 1 ? w[1] : w[0];
  if (known && what == "trunk")
    return "no engine opened the simulated trunk within 15 s: start the engine with a program that uses the "
           "line; its device profile must list the simulated trunk (ivr-profile writes one)";
  if (known && what == "line") return "the program did not answer (line 1) or hang up (line 0) within 15 s";
  if (known && (what == "app" || what == "text" || what == "dial")) return "it was not met within 15 s";
  if (known && (what == "ring" || what == "digits" || what == "hangup" || what == "answer"))
    return "no trunk is connected to the phone: \"wait trunk\" waits for the engine's";
  return "the commands are: ring <ani> <dnis> [<name>], digits <keys>, hangup, cpa <n>, answer <n>, "
         "wait trunk | line <0|1> | app <0|1> | text <digits> | dial <count>, sleep <ms>, quit";
}

}  // namespace

// Messages are handled before each test, and the test comes before the deadline check, so even a
// time-out of 0 gives 'done' one chance.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    PumpMessages();
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    // Wakes for a message or after 50 ms, so a condition that depends on the clock alone, as for
    // "sleep", is still tested regularly.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

void PumpMessages() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

CmdResult RunCommand(ConsolePhone& phone, const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  // A blank input line counts as done, and w[0] below needs at least one word.
  if (w.empty()) return CmdResult::Ok;
  // Lets events already queued update the phone before the command looks at its state.
  PumpMessages();
  const std::string& cmd = w[0];
  bool ok = false, known = true;
  // The word count is part of the match: "ring 100" has too few words, falls through to the last
  // branch and is reported with the command list.
  if (cmd == "ring" && w.size() >= 3) {
    ok = phone.Ring(Text(w[1]), Text(w[2]), w.size() > 3 ? Text(w[3]) : "");
  } else if (cmd == "digits" && w.size() == 2) {
    ok = phone.SendDigits(w[1]);
  } else if (cmd == "hangup") {
    ok = phone.HangUp();
  } else if (cmd == "cpa" && w.size() == 2) {
    phone.SetAutoCpa(std::atoi(w[1].c_str()));
    Say("cpa " + std::to_string(std::atoi(w[1].c_str())));
    if (StandardOutputLost()) return CmdResult::Failed;   // already said on standard error
    ok = true;
  } else if (cmd == "answer" && w.size() == 2) {
    ok = phone.SendCPAResult(std::atoi(w[1].c_str()));
  } else if (cmd == "wait") {
    ok = Wait(phone, w);
  } else if (cmd == "sleep" && w.size() == 2) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(std::atoi(w[1].c_str()));
    // Sleeping through WaitFor keeps the control's events handled meanwhile.
    ok = WaitFor([&] { return GetTickCount64() >= until; });
  } else if (cmd == "quit") {
    return CmdResult::Quit;
  } else {
    known = false;
  }
  if (!ok) std::fprintf(stderr, "phonesim: failed: %s (%s)\n", line.c_str(), FailureHint(w, known));
  return ok ? CmdResult::Ok : CmdResult::Failed;
}
