// sc_sigctl, the direct builtins' hang-up deferral, and sc_evtname, the names
// of the line's termination and event codes.
#include "bi_sc_signals.h"

#include <cstdint>
#include <iterator>

#include "board_builtins.h"
#include "board_tables.h"
#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/rm_engine.h"

namespace {

// Names the line's event codes, controls when a task's hang-up reaches its handler, and starts the
// line builtins. The hang-up state lives in the task: a depth counts the open '(' commands, one
// flag defers and another marks a hang-up as pending. The table is indexed by the code itself, so
// the null entries must stay to keep later names in place.
constexpr const char* kEventNames[] = {nullptr,
                                       "Max digits",
                                       "Term digit",
                                       "Aborted",
                                       "OS error",
                                       "Max bytes",
                                       "Hardware failure",
                                       "Max secs",
                                       "Offhook done",
                                       "Dial done",
                                       "Max silence",
                                       "End of file",
                                       "Loop drop term",
                                       "Disk full",
                                       "Onhook done",
                                       nullptr,
                                       nullptr,
                                       "AMX hangup term",
                                       "Call progress done",
                                       "Battery reversal",
                                       "Loop drop trans",
                                       "Rings",
                                       "Silence off",
                                       "Silence on",
                                       "AMX connect",
                                       "AMX hangup",
                                       "Loop on",
                                       "AMX rings done",
                                       "AMX connect term",
                                       "Masked digit",
                                       "Interdigit time-out",
                                       "Max non-silence",
                                       "EMS buffer full",
                                       "EMS buffer empty",
                                       "EMS error",
                                       "EMS buffer low",
                                       "EMS buffer high",
                                       "Parameter updated",
                                       "Wink done",
                                       "Wink received",
                                       "Digit received",
                                       "Tone on",
                                       "Tone off",
                                       "Invalid RWB",
                                       "Tone on term",
                                       "Tone off term",
                                       "Call progress error",
                                       "Tone template error",
                                       "Tone done"};

void bi_sc_evtname() {
  long code = bi_int(0, 0);
  // The range is tested before the table is read. Code 2 gives "Term digit", while 15, an empty
  // entry, and 49, one past the end, both come out as unknown.
  const char* name = code >= 0 && code < static_cast<long>(std::size(kEventNames)) ? kEventNames[code] : nullptr;
  bi_ret_utf8(name ? name : "[Unknown event code]");
}

void clear_flag(TaskContext* t, std::uint8_t flag) { t->flags &= static_cast<std::uint8_t>(~flag); }

// A pending hang-up goes to the handler; the call's value is empty.
void to_handler_if_pending(TaskContext* t) {
  // Without a handler the pending mark is kept, so the hang-up can still be delivered after one is
  // set.
  if (!(t->flags & kTaskHangupPending) || t->onsignal == 0) return;
  // Cleared before the handler is entered, so that one hang-up is not delivered twice.
  clear_flag(t, kTaskHangupPending);
  continue_in_onsignal(t, u"");
}

void bi_sc_sigctl() {
  TaskContext* t = g_cur_task;
  const char16_t* arg = bi_arg(0);
  // Only the first character counts; an empty argument falls to the invalid command.
  switch (arg[0]) {
    case u'(':
      ++t->deferDepth;
      t->flags |= kTaskHangupDeferred;
      return;
    // Defers without opening a level, so a ')' with no '(' before it is still refused.
    case u'd': t->flags |= kTaskHangupDeferred; return;
    case u')':
      if (t->deferDepth == 0) {
        bi_error("303 No matching '('");
        return bi_ret_int(-12);
      }
      // Only the outermost ')' lifts the deferral: after "((", the first ')' leaves a depth of 1
      // and returns, and the second reaches 0 and delivers a waiting hang-up.
      if (--t->deferDepth > 0) return;
      clear_flag(t, kTaskHangupDeferred);
      return to_handler_if_pending(t);
    // Drops all the task's flags at once, so a pending hang-up is forgotten and not delivered.
    case u'c': t->flags = 0; return;
    case u'h': clear_flag(t, kTaskHangupPending); return;
    // Delivers a pending hang-up now, even while deferral is on, and leaves the deferral as it
    // was.
    case u'r': return to_handler_if_pending(t);
    default: bi_error("200 Invalid command");
  }
}

}  // namespace

bool BiScOnPymStart() {
  bi_register({{Builtin::sc_evtname, bi_sc_evtname}, {Builtin::sc_sigctl, bi_sc_sigctl}});
  register_sc_line_builtins();
  register_sc_media_builtins();
  register_sc_line_control_builtins();
  register_scb_builtins();
  register_sc_prompt_builtins();
  register_sc_tone_builtins();
  register_sc_callprogress_builtins();
  // A switched-off [R4] Enable or an absent voice library also returns true, so the start goes on
  // with the builtins registered and no lines. False means that a device or library could not be
  // started.
  if (!du_start_boards()) return false;
  // Comes after the set-up, which opens the channels and builds the line table.
  du_enable_line_events();
  return true;
}
