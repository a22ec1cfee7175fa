/*
 * Vets a script's line number before a board operation and keeps the record of which task waits on
 * which line. A failed check has already reported the error and set the script's result, so the
 * caller has only to stop on 0. A wait claims the line through its waitingTask field, then parks
 * the task until an event or a timeout clears the claim and resumes it. The line table from
 * r4_lines() is the state shared with the event handler.
 */
#include "line_checks.h"

#include <string>

#include "engine/builtins.h"
#include "engine/host_ui.h"
#include "engine/scheduler.h"
#include "r4_lines.h"

namespace {

constexpr long kNoDrivers = -4, kBadLine = -9, kLineBusy = -10;
constexpr unsigned kWarningStyle = 48;
// task_sleep is given tenths of a second, so a wait of 3 seconds passes 30.
constexpr std::uint32_t kTenthsPerSecond = 10;

constexpr const char* kNoBoardsText =
    "Task called sc_ function channel 1 but no Dialogic boards found. This may be because no boards are installed, "
    "or because the Dialogic drivers have not been loaded or started, or because you did not set Enable=1 in the "
    "[R4] section of the .pym file. If you are expecting to use the Simulated Phone, please note that this version "
    "of QEL does not support Simulated Phone for sc_ functions. If you need to use the Simulated Phone, you can "
    "develop and test under QEL v6 and run in production under this version, or (recommended) you can port your "
    "program to use QEL functions.";

// The flag is set before the box opens, so a call made while it is showing returns at once.
void warn_once() {
  R4Lines& r = r4_lines();
  if (r.warnedOnce) return;
  r.warnedOnce = true;
  PymMessageBox(kWarningStyle, kNoBoardsText);
}

bool drivers_present(long line) {
  if (r4_lines().dialogicPresent) return true;
  if (line == 0 || line == 1) warn_once();
  bi_error("060 Dialogic Driver(s) not installed");
  bi_ret_int(kNoDrivers);
  return false;
}

// If sc_used_line gives 0, the number stays 0 and in_range then refuses it.
long own_line(long line) { return line == 0 ? static_cast<long>(sc_used_line(g_cur_task)) : line; }

// A line below 1 is refused like one above the count.
bool in_range(long line) { return line >= 1 && line <= static_cast<long>(r4_lines().count()); }

unsigned refused(const char* message) {
  bi_error("%s", message);
  bi_ret_int(kBadLine);
  return 0;
}

unsigned busy(const R4Line& l) {
  bi_error("252 Line in use by task %d", l.waitingTask->number);
  bi_ret_int(kLineBusy);
  return 0;
}

// Without a waiting task already there, the task becomes it.
R4Line* take_line(TaskContext* t, unsigned line) {
  // A null result means the line does not exist or already has a waiting task, even if that is the
  // same task. Callers must then leave the task's state untouched.
  R4Line* l = r4_lines().line(line);
  if (!l) return nullptr;
  if (l->waitingTask) {
    bi_error("252 Line in use by task %d", l->waitingTask->number);
    return nullptr;
  }
  l->waitingTask = t;
  return l;
}

// The callback receives only the task, so every line is searched for it. The wait is cleared
// before the task resumes, so that a later board event does not find it still waiting there.
void line_timeout(TaskContext* t) {
  R4Lines& r = r4_lines();
  for (unsigned n = 1; n <= r.count(); ++n)
    if (r.lines[n].waitingTask == t) sc_clear_line_wait(n);
  ResumeTask(t, u"7");
}

void wait_transition(TaskContext* t, unsigned line, long seconds, std::uint32_t mask) {
  R4Line* l = take_line(t, line);
  if (!l) return;
  // Zero or negative seconds means no time limit: the task is taken off its list and only an event
  // on the line brings it back.
  if (seconds > 0)
    task_sleep(t, static_cast<std::uint32_t>(seconds) * kTenthsPerSecond, line_timeout);
  else {
    list_unlink(t);
    t->state = TaskState::WaitR4Event;
  }
  l->flags |= kLineTransitionWait;
  // A mask of 0 accepts any recorded transition, as on_transition tests it.
  l->awaitedTransitions = mask;
}

}  // namespace

unsigned sc_check_line(long line) {
  if (!drivers_present(line)) return 0;
  line = own_line(line);
  if (in_range(line)) return static_cast<unsigned>(line);
  if (line == 1) warn_once();
  bi_error("221 Invalid D/xx line nr %d, there are %d channels", static_cast<int>(line),
           static_cast<int>(r4_lines().count()));
  bi_ret_int(kBadLine);
  return 0;
}

unsigned sc_check_free_line(long line) {
  if (!drivers_present(line)) return 0;
  line = own_line(line);
  if (!in_range(line)) {
    if (line == 1) warn_once();
    return refused("222 Invalid line nr");
  }
  const R4Line& l = *r4_lines().line(static_cast<unsigned>(line));
  return l.waitingTask ? busy(l) : static_cast<unsigned>(line);
}

// Resolves 0 to the task's own line first; the second own_line call inside sc_check_free_line
// leaves a nonzero number as it is. A background play has no waiting task, so it shows only
// through playFile, where -1 means none.
unsigned sc_check_play_line(long line) {
  unsigned n = sc_check_free_line(own_line(line));
  if (n && r4_lines().line(n)->playFile != -1) {
    bi_error("252 Line in use by sc_playb()");
    bi_ret_int(kLineBusy);
    return 0;
  }
  return n;
}

void sc_wait_line(TaskContext* t, unsigned line) { sc_wait_line_file(t, line, -1); }

void sc_wait_line_file(TaskContext* t, unsigned line, int fd) {
  R4Line* l = take_line(t, line);
  if (!l) return;
  list_unlink(t);
  t->state = TaskState::WaitR4Event;
  // With the transition flag off, a ring or loop change no longer resumes the task; the
  // operation's completion does.
  l->flags &= ~kLineTransitionWait;
  l->awaitedTransitions = 0;
  if (fd != -1) l->playFile = fd;
}

void sc_wait_line_timed(TaskContext* t, unsigned line, long seconds) { wait_transition(t, line, seconds, 0); }

void sc_wait_line_trans(TaskContext* t, unsigned line, long seconds, std::uint32_t mask) {
  wait_transition(t, line, seconds, mask);
}

void sc_resume_line(unsigned line, long result) {
  R4Line* l = r4_lines().line(line);
  if (!l || !l->waitingTask) return;
  TaskContext* t = l->waitingTask;
  // Clearing the line comes before the resume, so the task can claim the line again when it runs.
  // Dropping the wake callback detaches line_timeout from a timed wait.
  sc_clear_line_wait(line);
  t->wakeCallback = nullptr;
  std::string text = std::to_string(result);
  // The text holds only digits and perhaps a minus sign, so widening it character by character is
  // exact: -12 becomes "-12".
  ResumeTask(t, std::u16string(text.begin(), text.end()).c_str());
}

unsigned sc_line_status(unsigned line) {
  const R4Line* l = r4_lines().line(line);
  if (!l) return 0;
  return (l->waitingTask ? 1u : 0u) | (l->playFile != -1 ? 2u : 0u);
}

Rwb& sc_make_rwb(unsigned line, int fd) {
  // One block serves all callers, and each call overwrites it. Use the returned reference before
  // the next call. The line must already have passed a check, since its pointer is not tested
  // below.
  static Rwb rwb;
  rwb = Rwb{};
  const R4Line& l = *r4_lines().line(line);
  if (fd != -1) rwb.filehndl = fd;
  rwb.loopsig = (l.flags & kLineLoopInterrupt) ? 1 : 0;
  rwb.maxdtmf = l.toneInterrupt;
  rwb.maxnsil = l.toneTime;
  rwb.isxrwb = 1;
  rwb.dtterm = l.interruptMask;
  // A terminating digit is set only when a digit count is set too; a termDigit of 0 then stands
  // for any digit.
  if (l.toneInterrupt) rwb.termdtmf = l.termDigit ? l.termDigit : kAnyDigit;
  // These point into the line's own arrays rather than copies, so later changes to the line's
  // settings show through the block.
  rwb.toneon = l.toneOn.data();
  rwb.tonoff = l.toneOff.data();
  return rwb;
}
