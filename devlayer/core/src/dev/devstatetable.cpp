// Queries of the device class's state table.
#include "dev_internal.h"

namespace {
// The wildcard counts on the row's side only; a concrete row does not match a state of
// DEVSTATE_ANY.
bool FromMatches(DEVSTATE rowFrom, DEVSTATE state) {
  return rowFrom == state || rowFrom == DEVSTATE_ANY;
}
}  // namespace

bool CDev::CommandAllowed(COMMAND command) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  if (!GetStateTable(&rows, &count)) return false;
  // A command may have several rows; one whose eFrom fits m_eState is enough.
  for (int i = 0; i < count; ++i)
    if (rows[i].eCommand == command && FromMatches(rows[i].eFrom, m_eState)) return true;
  return DEVSTORE(), Err(39, "%s() called from invalid state %s", CommandToStr(command),
                         DevStateToStr(m_eState));
}

bool CDev::TransitionValid(DEVSTATE from, DEVSTATE to, bool* valid) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  *valid = false;
  if (!GetStateTable(&rows, &count)) return false;
  // The command plays no part, and eTo must match exactly. A row from DEVSTATE_ANY to
  // DEVSTATE_Closed would make closing valid from each state.
  for (int i = 0; i < count && !*valid; ++i)
    *valid = FromMatches(rows[i].eFrom, from) && rows[i].eTo == to;
  return true;
}

// The first row for m_eCommand decides, whatever its eFrom. Unlike in LookupToState, a command
// without a row is an error.
bool CDev::ToState(DEVSTATE* state) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  if (!GetStateTable(&rows, &count)) return false;
  for (int i = 0; i < count; ++i)
    if (rows[i].eCommand == m_eCommand) {
      *state = rows[i].eTo;
      return true;
    }
  return DEVSTORE(),
         Err(49, "Internal error: CDev::ToState(%s,pState): Cannot find command in state table",
             CommandToStr(m_eCommand));
}

// Compares eFrom directly and not through FromMatches, so a DEVSTATE_ANY row does not allow the
// command in a particular state.
bool CDev::CommandAllowedExactly(COMMAND command, DEVSTATE state) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  if (!GetStateTable(&rows, &count)) return false;
  for (int i = 0; i < count; ++i)
    if (rows[i].eCommand == command && rows[i].eFrom == state) return true;
  return DEVSTORE(), Err(48, "Internal error: Cannot call %s() in state %s",
                         CommandToStr(m_eCommand), DevStateToStr(state));
}
