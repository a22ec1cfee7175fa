// The control commands in their text form, as simctl sends them and
// scripts hold them:
//   ring <lines> [ani=N] [dnis=N] [name=T] [frame=sdmf|mdmf] [abandon=<time>]
//   hangup <lines> | dtmf <lines> <digits> | tone <lines> <hz>[+<hz>] [ms=N]
//   answer-next <lines> <outcome> | source <lines> <parts> | fax <lines> file=P [poll] [id=T]
//   status | scale <factor> | script (the script follows on the next lines) | help
//   calls <lines> [count=N] [for=<time>] [keys=K,K...] [ani=N] [dnis=N] [gap=<time>]
//         [think=<time>] [abandon=<time>] [hangup=<time>] [spread=<time>] [report=<file>] | calls-report | calls-stop
//   station <station> offhook|onhook|flash|state   (an MSI station, "msiB1C2")
// <lines> is a number, a range "1-8", a list "1,3" or "all".
#pragma once
#include <map>
#include <string>
#include <vector>

namespace simboard {

struct Command {
  std::string verb;
  std::vector<int> lines;
  std::vector<std::string> words;            // positional words after the lines
  std::map<std::string, std::string> named;  // key=value words
  std::string script;                        // "script": the text after the first line
};

// Parses and checks a command against a board of 'lineCount' lines; false
// with the reason (nothing is done).
bool ParseCommand(const std::string& text, int lineCount, Command* out, std::string* why);
// Carries a parsed command out: "ok[ detail]" or "error: <reason>".
std::string RunCommand(const Command& command);
// The station command (station_commands.cpp).
bool IsStationAction(const std::string& action);
std::string RunStationCommand(const Command& command);
// A time: "2s", "1.5s", "1500ms" or a number of milliseconds.
bool ParseTime(const std::string& text, int64_t* ms);

}  // namespace simboard
