/*
 * Records each state change of a device, traces it if tracing is on, and passes it to the attached
 * dialog.
 */
#include "dialog_monitor.h"

#include "engine/trace.h"
#include "velim/enum_names.h"

void DialogDevMonitor::Attach(RESTYPE type, int index, Handler handler) {
  m_type = type;
  m_index = index;
  // Drops the Closed left by an earlier dialog; otherwise CloseAndWait would end its wait at once.
  m_last = DEVSTATE_Undefined;
  m_handler = std::move(handler);
}

bool DialogDevMonitor::OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool, const char* file,
                                     int line) {
  if (trace_builtins_on())
    trace_printf("@Z %s:%d %s->%s (%s:%d)\n", StripPrefix(ResTypeToStr(m_type)), m_index,
                 StripPrefix(DevStateToStr(oldState)), StripPrefix(DevStateToStr(newState)),
                 file ? file : "", line);
  // Stored before the handler runs and even without one, because CloseAndWait polls LastState.
  m_last = newState;
  if (m_handler) m_handler(oldState, newState);
  return true;
}
