// The line builtins that take and count lines: sc_use gives a task its line
// (the line its builtins mean by line 0), sc_lines, sc_boards and
// sc_boardchans count what the board set-up opened.
#include "bi_sc_signals.h"
#include "board_tables.h"
#include "engine/builtins.h"
#include "engine/task.h"
#include "r4_lines.h"

namespace {

// Lets a task claim or release a line, and counts lines, boards and channels. A claim is held in
// two places, the line's usingTask and the task's own line, which bi_sc_use sets and clears
// together. The counting builtins first go through drivers_present, which sets the error value
// itself.
constexpr long kNoDrivers = -4, kBadLine = -9;

bool drivers_present() {
  if (r4_lines().dialogicPresent) return true;
  bi_error("060 Dialogic Drivers not installed/started");
  bi_ret_int(kNoDrivers);
  return false;
}

long arg_int(int k) { return bi_int(k, 0); }

void bi_sc_use() {
  TaskContext* t = g_cur_task;
  R4Lines& r = r4_lines();
  long line = arg_int(0);
  unsigned current = sc_used_line(t);
  if (line == 0) {
    if (!current) return bi_warning("313 Not using any channel");
    r.lines[current].usingTask = nullptr;
    t->line = 0;
    return;
  }
  // Lines count from 1 and index the table directly, since the board set-up gives it one entry
  // more than there are channels: four channels make five entries.
  if (line < 0 || line > static_cast<long>(r.count())) {
    bi_error("015 Bad channel number %d", static_cast<int>(line));
    return bi_ret_int(kBadLine);
  }
  R4Line& l = r.lines[static_cast<std::size_t>(line)];
  if (l.usingTask && l.usingTask != t) {
    bi_error("362 Task %d already using channel", l.usingTask->number);
    return bi_ret_int(kBadLine);
  }
  // Claiming the line already held passes this test and the one above, and writes the same values
  // again.
  if (current && current != static_cast<unsigned>(line)) {
    bi_error("999 Task already using channel %d", static_cast<int>(current));
    return bi_ret_int(kBadLine);
  }
  l.usingTask = t;
  t->line = static_cast<std::uint16_t>(line);
}

void bi_sc_lines() {
  if (drivers_present()) bi_ret_int(r4_lines().count());
}

void bi_sc_boards() {
  if (drivers_present()) bi_ret_int(du_dx_board_count());
}

void bi_sc_boardchans() {
  if (drivers_present()) bi_ret_int(du_dx_board_chans(static_cast<int>(arg_int(0))));
}

}  // namespace

void register_sc_line_builtins() {
  bi_register({{Builtin::sc_use, bi_sc_use},
               {Builtin::sc_lines, bi_sc_lines},
               {Builtin::sc_boards, bi_sc_boards},
               {Builtin::sc_boardchans, bi_sc_boardchans}});
}
