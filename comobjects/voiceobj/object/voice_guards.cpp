// The checks members make before they touch a device.
#include "voice_object.h"

// The assigning test must come first: AssignTrunk marks the trunk assigned while it is still
// opening, so the later tests alone would let a member use it too early.
bool CVoiceObj::CheckTrunk() {
  if (waits_.assigning) {
    Errors().Set(Cse::Busy, "The resource is being Assigned/Unassigned.\n");
    return false;
  }
  if (!trunk_.assigned) {
    Errors().Set(CSE_NOTRUNKDEVICE, "No trunk assigned.");
    return false;
  }
  if (!trunk_.dev) {
    Errors().Set(Cse::InvalidArg, "Internal error.  m_pDev is NULL, but device assigned.\n");
    return false;
  }
  return true;
}

// The same order as CheckTrunk, with the media's own error code when none is assigned.
bool CVoiceObj::CheckMedia() {
  if (waits_.assigning) {
    Errors().Set(Cse::Busy, "The resource is being Assigned/Unassigned.\n");
    return false;
  }
  if (!media_.assigned) {
    Errors().Set(CSE_NOMEDIADEVICE, "No media device assigned.");
    return false;
  }
  if (!media_.dev) {
    Errors().Set(Cse::InvalidArg, "Internal error.  m_pDev is NULL, but device assigned.\n");
    return false;
  }
  return true;
}

// A pending command blocks only in async mode; in synchronous mode this passes even with one
// pending.
bool CVoiceObj::CheckNotAsyncBusy() {
  if (!waits_.asyncMode || !waits_.commandPending) return true;
  Errors().Set(Cse::NotAsyncMode, "Already executing Async function");
  return false;
}

// Asynchronous mode is tested first and has its own error code, while the other three refusals
// share Busy. When several apply, the first in the chain gives the text: with busy and
// commandPending both set, the caller reads of another operation in process.
bool CVoiceObj::CheckAssignAllowed() {
  const char* refusal = nullptr;
  if (waits_.asyncMode) {
    Errors().Set(Cse::NotSyncMode, "A resource can only be assigned/unassigned in synchronous mode.");
    return false;
  }
  if (waits_.busy) refusal = "A resource cannot be assigned while another operation is in process.";
  else if (waits_.commandPending) refusal = "A resource cannot be assigned while an async operation is in process.";
  else if (waits_.assigning) refusal = "The resource is already being Assigned/Unassigned.\n";
  if (!refusal) return true;
  Errors().Set(Cse::Busy, "%s", refusal);
  return false;
}
