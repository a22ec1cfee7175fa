// Scripts of timed steps, scheduled on the board's clock.
#include <sstream>

#include "board/board.h"
#include "control/command.h"
#include "sim/board.h"

namespace simboard {

// The whole script is parsed before a step is scheduled, so an error in any line means that
// nothing runs.
std::string RunScript(const std::string& script) {
  struct Step {
    int64_t at;
    Command command;
  };
  std::vector<Step> steps;
  int lines = LineCount();
  int64_t previous = 0;
  std::istringstream in(script);
  int n = 0;
  for (std::string text; std::getline(in, text);) {
    // Blank and comment lines count too, so the number in an error is the line's place in the
    // script text.
    ++n;
    // Only whole lines are comments: '#' is also a DTMF digit.
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos || text[start] == '#') continue;
    text = text.substr(start, text.find_last_not_of(" \t\r") + 1 - start);
    size_t blank = text.find_first_of(" \t");
    std::string when = text.substr(0, blank);
    bool relative = when[0] == '+';
    int64_t ms;
    if (!ParseTime(relative ? when.substr(1) : when, &ms))
      return "script line " + std::to_string(n) + ": '" + when + "' is not a time (2s, 1500ms, +500ms)";
    // "2s" followed by "+500ms" gives 2000 and 2500: a relative time counts from the step before
    // it, whether that was absolute or relative.
    Step step{relative ? previous + ms : ms, {}};
    std::string why;
    if (blank == std::string::npos) return "script line " + std::to_string(n) + ": no command after the time";
    if (!ParseCommand(text.substr(blank + 1), lines, &step.command, &why))
      return "script line " + std::to_string(n) + ": " + why;
    if (step.command.verb == "script") return "script line " + std::to_string(n) + ": scripts do not nest";
    previous = step.at;
    steps.push_back(std::move(step));
  }
  if (steps.empty()) return "the script has no steps";
  // Taken only now; LineCount() above entered the board by itself and has left it again.
  BoardLock lock(Board::Mutex());
  Board& board = Board::Get();
  // Each step owns its command, as the list is gone when the step runs. RunCommand's reply is
  // dropped.
  for (Step& s : steps) board.After(s.at, [command = std::move(s.command)] { RunCommand(command); });
  return {};
}

}  // namespace simboard
