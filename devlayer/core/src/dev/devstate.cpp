// State changes: requested by SetState, posted to keep their order, applied
// on the owner thread by SetOwnerState.
#include <cstring>
#include <new>

#include "dev_internal.h"
#include "velim/devlink.h"
#include "velim/devmonitor.h"

namespace {
// The result points into file; no copy is made. For src/dev/a.cpp it is a.cpp, while null and a
// path ending in a separator give an empty string.
const char* AfterLastSeparator(const char* file) {
  if (!file) return "";
  const char* base = file;
  for (const char* p = file; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  return base;
}
}  // namespace

// Takes the first row for the command. A command without a row is no error: true is returned with
// *found false and *state untouched.
bool CDev::LookupToState(COMMAND command, DEVSTATE* state, bool* found) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  *found = false;
  if (!GetStateTable(&rows, &count)) return false;
  for (int i = 0; i < count && !*found; ++i)
    if (rows[i].eCommand == command) {
      *state = rows[i].eTo;
      *found = true;
    }
  return true;
}

bool CDev::SetState(DEVSTATE state, bool success, const char* file, int line) {
  file = AfterLastSeparator(file);
  if (m_eState == DEVSTATE_Opening) return StartAutoOpen(state, success, file, line);
  // Changes already queued must be applied first; going straight to SetOwnerState would overtake
  // them.
  if (m_iOutstandingStateChangeMessages > 0) return PostState(state, success, file, line);
  if (m_bInCommand || m_bResetting) {
    // Only the first change posted under a command is checked here, starting from the state the
    // table gives for that command and not from m_eState. SetOwnerState still checks a change when
    // it is applied.
    if (!m_bStateChangePosted) {
      DEVSTATE to = DEVSTATE_Undefined;
      bool found = false, valid = false;
      if (!LookupToState(m_eCommand, &to, &found)) return false;
      if (found) {
        if (!TransitionValid(to, state, &valid)) return false;
        if (!valid)
          return DEVSTORE(), Err(38, "Invalid state transition %s->%s", DevStateToStr(to),
                                 DevStateToStr(state));
      }
    }
    m_bStateChangePosted = true;
    return PostState(state, success, file, line);
  }
  return SetOwnerState(state, success, file, line);
}

bool CDev::PostState(DEVSTATE state, bool success, const char* file, int line) {
  StateMsg* msg = new (std::nothrow) StateMsg{state, file, line};
  if (!msg) return DEVSTORE(), Err(3, "Not enough memory to allocate a state change");
  // Counted before the post, because the owner thread may run SetMsgState before
  // PostToHiddenWindow returns.
  ++m_iOutstandingStateChangeMessages;
  if (PostToHiddenWindow(kMsgSetState, reinterpret_cast<WPARAM>(msg), success ? 1 : 0))
    return true;
  // The message was not queued and still belongs to this method, so both the count and the memory
  // are given back.
  --m_iOutstandingStateChangeMessages;
  delete msg;
  return false;
}

bool CDev::SetMsgState(DEVSTATE state, bool success, const char* file, int line) {
  if (--m_iOutstandingStateChangeMessages < 0) {
    DEVSTORE();
    Err_(96, "Internal error: CDev::SetMsgState(%s) m_iOutstandingStateChangeMessages(%d) < 0 "
             "(%s:%d)", DevStateToStr(state), m_iOutstandingStateChangeMessages, file, line);
    // From -1 the next post would only bring the count to 0, and SetState would not see that
    // change as queued.
    m_iOutstandingStateChangeMessages = 0;
  }
  if (m_eState == DEVSTATE_Opening) return StartAutoOpen(state, success, file, line);
  return SetOwnerState(state, success, file, line);
}

bool CDev::SetOwnerState(DEVSTATE state, bool success, const char* file, int line) {
  if (!IsOwnerThread())
    return DEVSTORE(), Err(30, "SetOwnerState(%s->%s) called for %s[%d] from wrong thread (%s:%d)",
                           DevStateToStr(m_eState), DevStateToStr(state),
                           TechName(GetTechType()), m_iTechIndex, file, line);
  // During a reset a requested change is dropped and reported as success.
  if (m_bResetting) return true;
  bool valid = false;
  if (!TransitionValid(m_eState, state, &valid)) return false;
  if (!valid) return ResetOnBadState(state, "SetOwnerState");
  return ApplyState(state, success, file, line);
}

bool CDev::ApplyState(DEVSTATE state, bool success, const char* file, int line) {
  if (m_bCompletionArmed && (m_eCompletionState == state || m_eCompletionState == DEVSTATE_ANY))
    RunArmedCompletion(success);
  DEVSTATE old = m_eState;
  if (old != DEVSTATE_Opening && old != DEVSTATE_Closing && UsesProxyServer() &&
      !UnfreezeProxyServer())
    return false;
  OnStateTransition(old, state);
  // Stored before the monitor runs, so that a command issued from the monitor is checked against
  // the new state.
  m_eState = state;
  if (m_pMonitor) m_pMonitor->OnStateChange(old, state, success, file, line);
  if (state != DEVSTATE_Closed) return true;
  DestroyHiddenWindow();
  const DevLink& link = GetDevLink();
  if (!link.DevCloseCallBack) return DevLinkMissing("CDevMgr::DevCloseCallBack");
  // Last use of the object on this path; add no member access after it.
  link.DevCloseCallBack(this);
  return true;
}
